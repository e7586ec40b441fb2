// The program's compiled resources and their lookup by language.
#include "platform/machine/Machine.h"
#include "platform/mfc/CString.h"
#include "platform/win32/restable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace win32::res;

// Compares the resources built into the program with values written out here, and checks which
// language a lookup settles on when the wanted one is absent. The ProgramResources tests read the
// built-in table, either through the Find functions, which may answer in another language, or by
// counting its entries, which shows what a language really has. ResourceFallback puts a small
// table of its own in place to test the order of the fallback, and has to take it out again
// afterwards. The last test goes through CString::LoadString, where the language comes from the
// current machine instead of an argument.
constexpr WORD kEn = kLangEnglish;
constexpr WORD kTw = kLangTraditionalChinese;
constexpr WORD kCn = kLangSimplifiedChinese;

// Counts exact matches of id and language with no fallback. A result of 1 therefore proves both
// that the language has its own entry and that the entry is not doubled, which a Find call cannot
// show.
template <class Entry> int CountIn(const std::vector<Entry>& list, UINT id, WORD lang) {
    int n = 0;
    for (const auto& e : list) {
        n += (e.id == id && e.lang == lang) ? 1 : 0;
    }
    return n;
}

TEST(ProgramResources, ChangePasswordDialogMatchesItsTemplate) {
    // One row for each control, in the order of the template, because the loop below pairs them by
    // index. In the low bits of the styles, 0xA0 is ES_PASSWORD | ES_AUTOHSCROLL, 0x0004 is
    // ES_MULTILINE and 0x2001 is BS_MULTILINE | BS_DEFPUSHBUTTON.
    struct Expected {
        const char* className;
        const char* text;
        int id;
        DWORD style;
        short x, y, cx, cy;
    };
    // WS_CHILD | WS_VISIBLE = 0x50000000; edits add WS_BORDER 0x00800000 and WS_TABSTOP
    // 0x00010000; statics WS_GROUP 0x00020000.
    const Expected expected[] = {
        {"EDIT", "", 1006, 0x508100A0, 9, 15, 120, 14},
        {"EDIT", "", 1007, 0x508100A0, 9, 48, 120, 14},
        {"EDIT", "", 1008, 0x508100A0, 9, 77, 120, 14},
        {"EDIT", "", 1010, 0x50810004, 9, 108, 119, 13},
        {"BUTTON", "IDS_APPLY", 1009, 0x50012001, 147, 13, 62, 18},
        {"BUTTON", "IDS_EXIT", 2, 0x50010000, 148, 44, 62, 18},
        {"STATIC", "IDS_PASSWORD", 1013, 0x50020000, 10, 3, 52, 8},
        {"STATIC", "IDS_NEW_PASSWORD", 1011, 0x50020000, 9, 35, 54, 8},
        {"STATIC", "IDS_CONFIRM_NEW_PASSWORD", 1012, 0x50020000, 9, 66, 63, 10},
        {"STATIC", "IDS_PASSWORD_HINT", 1022, 0x50020000, 8, 98, 46, 8},
    };
    const DialogTemplate* dialog = FindDialog(104, kEn);
    ASSERT_NE(dialog, nullptr);
    // WS_POPUP WS_VISIBLE WS_CAPTION WS_SYSMENU WS_MINIMIZEBOX WS_MAXIMIZEBOX, DS_MODALFRAME
    // DS_SETFONT DS_3DLOOK DS_CENTER DS_SETFOREGROUND.
    EXPECT_EQ(dialog->style, 0x90CB0AC4u);
    EXPECT_EQ(dialog->exStyle, 0u);
    EXPECT_EQ(dialog->cx, 220);
    EXPECT_EQ(dialog->cy, 131);
    EXPECT_EQ(dialog->caption, "IDS_PASSWORD_PROGRAM");
    EXPECT_EQ(dialog->fontName, "MS Sans Serif");
    EXPECT_EQ(dialog->pointSize, 8);
    // Has to stop the test on a mismatch, as the loop indexes the items by the length of the
    // expected list.
    ASSERT_EQ(dialog->items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const DialogItem& item = dialog->items[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("control " + std::to_string(e.id));
        EXPECT_EQ(item.className, e.className);
        EXPECT_EQ(item.text, e.text);
        EXPECT_EQ(item.id, e.id);
        EXPECT_EQ(item.style, e.style);
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
    }
}

TEST(ProgramResources, OtherDialogsKeepTheirStyles) {
    const DialogTemplate* about = FindDialog(100, kEn);
    const DialogTemplate* main = FindDialog(102, kEn);
    const DialogTemplate* login = FindDialog(103, kEn);
    ASSERT_TRUE(about && main && login);
    // WS_POPUP, WS_CAPTION and WS_SYSMENU, with DS_MODALFRAME 0x80 and DS_SETFONT 0x40.
    EXPECT_EQ(about->style, 0x80C800C0u);
    EXPECT_EQ(about->caption, "About Kelda");
    ASSERT_EQ(about->items.size(), 4u);
    EXPECT_EQ(about->items[0].text, "128"); // the icon static names icon 128
    EXPECT_EQ(about->items[0].id, 0xFFFF);
    EXPECT_EQ(about->items[0].style, 0x50000003u);
    EXPECT_EQ(about->items[1].style, 0x50020080u); // SS_NOPREFIX | WS_GROUP
    EXPECT_EQ(about->items[3].id, 1);
    EXPECT_EQ(about->items[3].style, 0x50030001u); // BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP
    // The style of the about box plus WS_VISIBLE 0x10000000 and WS_MINIMIZEBOX 0x00020000.
    EXPECT_EQ(main->style, 0x90CA00C0u);
    // WS_EX_APPWINDOW, which gives the window a button on the taskbar.
    EXPECT_EQ(main->exStyle, 0x00040000u);
    EXPECT_EQ(main->cx, 250);
    EXPECT_EQ(main->cy, 126);
    EXPECT_TRUE(main->items.empty());
    EXPECT_EQ(login->cx, 218);
    EXPECT_EQ(login->cy, 85);
    ASSERT_EQ(login->items.size(), 7u);
    EXPECT_EQ(login->items[4].id, 1014);
    EXPECT_EQ(login->items[4].style, 0x50011003u); // BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP
    // Dialogs exist in English only; every language gets them.
    for (UINT id : {100u, 102u, 103u, 104u}) {
        // Pointers are compared, so the fallback must return the English entry itself and not an
        // equal one.
        EXPECT_EQ(FindDialog(id, kTw), FindDialog(id, kEn));
        EXPECT_EQ(FindDialog(id, kCn), FindDialog(id, kEn));
    }
}

TEST(ProgramResources, StringsInEachLanguage) {
    // The expected bytes are in the code page of the language that answers, not in UTF-8, so
    // Chinese texts are spelled out in hex.
    struct Case {
        UINT id;
        WORD lang;
        std::string bytes;
    };
    const Case cases[] = {
        {61214, kEn, "Incorrect password !"},
        // Code page 950: 密 B1 4B, 碼 BD 58, 錯 BF F9, 誤 BB 7E.
        {61214, kTw, "\xB1\x4B\xBD\x58\xBF\xF9\xBB\x7E!"},
        // Full-width comma A1 41 and exclamation mark A1 49.
        {61245, kTw,
         "\xC0\x48\xA8\xAD\xBA\xD0\xA5\xBC\xB4\x4E\xBA\xFC\xA1\x41\xBD\xD0\xAD\xAB"
         "\xB7\x73\xA9\xDE\xB4\xA1\xA1\x49"},
        {61249, kTw, "\xBD\x54\xA9\x77"},
        // Simplified Chinese has no strings: English.
        {61214, kCn, "Incorrect password !"},
        {61224, kCn,
         "You have entered wrong password for [over] 3 times !\nYou must re-plug your USB Flash "
         "Disk otherwise it won't accept any password."},
        // The About item exists in English only.
        {101, kTw, "&About Kelda..."},
        {101, kCn, "&About Kelda..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " in " + std::to_string(c.lang));
        const std::string* text = FindString(c.id, c.lang);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, c.bytes);
    }
    // A lookup falls back to any language that has the id, so null means that no language has this
    // one.
    EXPECT_EQ(FindString(61212, kEn), nullptr);
}

// Reads the table directly: FindString would answer a missing Chinese text with the English one
// and hide the gap.
TEST(ProgramResources, EveryStringHasBothLanguages) {
    const Table& table = ProgramResources();
    for (UINT id : {61213u, 61214u, 61215u, 61216u, 61224u, 61238u, 61239u, 61240u, 61241u, 61242u,
                    61243u, 61245u, 61249u, 61250u, 61251u, 61252u}) {
        EXPECT_EQ(CountIn(table.strings, id, kEn), 1) << id;
        EXPECT_EQ(CountIn(table.strings, id, kTw), 1) << id;
        EXPECT_EQ(CountIn(table.strings, id, kCn), 0) << id;
    }
    EXPECT_EQ(CountIn(table.strings, 101, kEn), 1);
    EXPECT_EQ(CountIn(table.strings, 101, kTw), 0);
}

TEST(ProgramResources, TrayMenusGreyWhatTheirStateForbids) {
    constexpr UINT G = 0x0001;   // MF_GRAYED
    constexpr UINT SEP = 0x0800; // MF_SEPARATOR
    // The two lists run in parallel, one place for each item of the popup. A separator has the id
    // 0.
    struct Case {
        UINT menu;
        std::vector<UINT> ids;
        std::vector<UINT> flags;
    };
    // Menu 1018 leaves everything enabled, 147 greys only 1021, and 143 greys all but the last
    // item, id 2. Only 1018 has a separator, so its last item is at index 4 and not 3.
    const Case cases[] = {
        {1018, {1019, 1020, 1021, 0, 2}, {0, 0, 0, SEP, 0}},
        {147, {1019, 1020, 1021, 2}, {0, 0, G, 0}},
        {143, {1019, 1020, 1021, 2}, {G, G, G, 0}},
    };
    for (const Case& c : cases) {
        for (WORD lang : {kEn, kTw}) {
            SCOPED_TRACE("menu " + std::to_string(c.menu) + " in " + std::to_string(lang));
            const MenuTemplate* menu = FindMenu(c.menu, lang);
            ASSERT_NE(menu, nullptr);
            // FindMenu could have answered with the menu of another language; the count shows that
            // this language has its own.
            EXPECT_EQ(CountIn(ProgramResources().menus, c.menu, lang), 1);
            ASSERT_EQ(menu->items.size(), 1u);
            const MenuItem& popup = menu->items[0];
            EXPECT_EQ(popup.text, "POPUP");
            EXPECT_EQ(popup.flags, 0x0010u); // MF_POPUP
            ASSERT_EQ(popup.children.size(), c.ids.size());
            for (std::size_t i = 0; i < c.ids.size(); ++i) {
                EXPECT_EQ(popup.children[i].id, c.ids[i]);
                EXPECT_EQ(popup.children[i].flags, c.flags[i]);
            }
        }
    }
    // 電 B9 71, 腦 B8 A3, 鎖 C2 EA; 離 C2 F7, 開 B6 7D.
    EXPECT_EQ(FindMenu(1018, kTw)->items[0].children[0].text, "\xB9\x71\xB8\xA3\xC2\xEA(&W)");
    EXPECT_EQ(FindMenu(1018, kTw)->items[0].children[4].text, "\xC2\xF7\xB6\x7D(&Z)");
    EXPECT_EQ(FindMenu(1018, kEn)->items[0].children[2].text, "Login(&Y)");
    // Simplified Chinese has no menus of its own.
    EXPECT_EQ(FindMenu(147, kCn), FindMenu(147, kEn));
}

// Reads `size` bytes, at most 4, as a little-endian number, starting at the highest byte and
// shifting it up as lower ones join. The bytes 4C 01 00 00 give 0, 0, 1 and then 0x14C, which is
// 332. Nothing checks the range, so the caller must first make sure that at + size lies within the
// span.
std::uint32_t Le(std::span<const std::uint8_t> b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

// BITMAPFILEHEADER, then BITMAPINFOHEADER.
constexpr std::size_t kBfType = 0, kBfOffBits = 10, kBiSize = 14, kBiWidth = 18, kBiHeight = 22,
                      kBiBitCount = 28, kBiCompression = 30;

TEST(ProgramResources, BitmapsAreEightBitUncompressedOfTheirSizes) {
    // Both ends of the id range are included: 130 to 133 are four pictures of one size.
    struct Size {
        UINT first, last;
        int width, height;
    };
    const Size sizes[] = {
        {130, 133, 91, 94}, {143, 146, 91, 94}, {134, 137, 107, 94}, {138, 141, 93, 94}};
    const Table& table = ProgramResources();
    for (const Size& s : sizes) {
        for (UINT id = s.first; id <= s.last; ++id) {
            // Starts empty for each id, so the first language passes the comparison below and only
            // languages of the same picture are compared.
            std::string previous;
            for (WORD lang : {kEn, kTw, kCn}) {
                SCOPED_TRACE("bitmap " + std::to_string(id) + " in " + std::to_string(lang));
                // Unlike the strings, the bitmaps exist in Simplified Chinese too. Stopping here
                // also keeps the next line from using the result of a lookup that found nothing.
                ASSERT_EQ(CountIn(table.bitmaps, id, lang), 1);
                auto bytes = FindBitmap(id, lang)->bytes;
                // 14 bytes of file header and 40 of info header come to 54; the fields read below
                // all lie within them.
                ASSERT_GT(bytes.size(), 54u);
                EXPECT_EQ(Le(bytes, kBfType, 2), 0x4D42u); // "BM"
                EXPECT_EQ(Le(bytes, kBiSize, 4), 40u);
                EXPECT_EQ(static_cast<int>(Le(bytes, kBiWidth, 4)), s.width);
                EXPECT_EQ(static_cast<int>(Le(bytes, kBiHeight, 4)), s.height);
                EXPECT_EQ(Le(bytes, kBiBitCount, 2), 8u);
                EXPECT_EQ(Le(bytes, kBiCompression, 4), 0u); // BI_RGB
                // Rows of 8-bit pixels, each padded to four bytes.
                std::size_t row = (static_cast<std::size_t>(s.width) + 3) / 4 * 4;
                // A row of 91 pixels takes (91 + 3) / 4 * 4 = 92 bytes, so 94 rows take 8648. The
                // pixel offset covers the headers and the colour table in front, and the sum must
                // be exact: no byte may follow the last row.
                EXPECT_EQ(bytes.size(), Le(bytes, kBfOffBits, 4) + row * s.height);
                // Each language draws its own caption.
                std::string now(bytes.begin(), bytes.end());
                // Each picture is compared with the one before it: Traditional Chinese with
                // English, then Simplified with Traditional.
                EXPECT_NE(now, previous);
                previous = now;
            }
        }
    }
    // The background picture exists in English only; everyone gets it.
    EXPECT_EQ(CountIn(table.bitmaps, 142, kEn), 1);
    // Counts cannot be negative, so a sum of 0 means that neither language has an entry.
    EXPECT_EQ(CountIn(table.bitmaps, 142, kTw) + CountIn(table.bitmaps, 142, kCn), 0);
    auto background = FindBitmap(142, kTw)->bytes;
    EXPECT_EQ(FindBitmap(142, kCn), FindBitmap(142, kEn));
    EXPECT_EQ(Le(background, kBiWidth, 4), 332u);
    EXPECT_EQ(Le(background, kBiHeight, 4), 208u);
    EXPECT_EQ(Le(background, kBiBitCount, 2), 8u);
    EXPECT_EQ(Le(background, kBiCompression, 4), 0u);
}

TEST(ProgramResources, IconHoldsBothSizes) {
    const BinaryResource* icon = FindIcon(128, kTw);
    ASSERT_NE(icon, nullptr);
    auto b = icon->bytes;
    // A 6-byte header and two 16-byte directory entries. This has to hold before the fixed offsets
    // below are read.
    ASSERT_GE(b.size(), 6u + 2 * 16);
    EXPECT_EQ(Le(b, 0, 2), 0u); // reserved
    EXPECT_EQ(Le(b, 2, 2), 1u); // icon
    ASSERT_EQ(Le(b, 4, 2), 2u); // images
    EXPECT_EQ(b[6], 32);        // width of the first entry
    // The second directory entry starts 16 bytes after the first, and its first byte is the width.
    EXPECT_EQ(b[6 + 16], 16);
}

// Replaces the program's resources with three strings, each lacking something different: id 1 has
// neither English nor neutral, id 2 has no Chinese, id 3 has no Simplified Chinese and no neutral.
// The table is installed by address, so it must stay alive until TearDown removes it; the test
// framework calls TearDown before the members are destroyed.
class ResourceFallback : public ::testing::Test {
protected:
    void SetUp() override {
        m_table.strings = {
            {1, kTw, "tw"},
            {1, kCn, "cn"}, // no English, no neutral
            {2, kLangNeutral, "neutral"},
            {2, kEn, "en"}, //
            {3, kEn, "en"},
            {3, kTw, "tw"}, //
        };
        SetResourcesForTest(&m_table);
    }
    void TearDown() override { SetResourcesForTest(nullptr); }

    // An installed table serves the program of one machine.
    machine::Machine m_pc;
    // Declared after m_pc because it is built from it. Members are destroyed in reverse order, so
    // the machine stops being current before it goes away.
    machine::ScopedCurrent m_current{m_pc};
    Table m_table;
};

TEST_F(ResourceFallback, ExactThenNeutralThenEnglishThenAny) {
    struct Case {
        UINT id;
        WORD lang;
        const char* expected; // null: not found
    };
    // Id 1 in English has only the last resort left and gets "tw", the first of its entries in the
    // table. Id 2 in Chinese shows neutral winning over English, and id 3 in Simplified Chinese
    // shows English winning over Traditional. Id 4 has no entry at all.
    const Case cases[] = {
        {1, kTw, "tw"}, {1, kEn, "tw"}, {2, kEn, "en"},    {2, kTw, "neutral"},
        {3, kCn, "en"}, {3, kTw, "tw"}, {4, kEn, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " in " + std::to_string(c.lang));
        const std::string* text = FindString(c.id, c.lang);
        if (c.expected == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(*text, c.expected);
        }
    }
}

TEST(CStringLoadString, TakesTheMachineLanguage) {
    struct Case {
        machine::Language language;
        UINT id;
        BOOL found;
        const char* bytes;
    };
    // Simplified Chinese gets the English text, as the table has no strings for it. Id 61212 is in
    // no language and stands for the failed load.
    const Case cases[] = {
        {machine::Language::En, 61243, TRUE, "Cancel"},
        {machine::Language::ZhTw, 61243, TRUE, "\xA8\xFA\xAE\xF8"}, // 取 A8 FA, 消 AE F8
        {machine::Language::ZhCn, 61243, TRUE, "Cancel"},
        {machine::Language::ZhTw, 61212, FALSE, ""},
    };
    for (const Case& c : cases) {
        machine::MachineOptions options;
        options.language = c.language;
        // Each case gets a new machine, current only until the end of the round, so no language
        // carries over to the next.
        machine::Machine pc(options);
        machine::ScopedCurrent current(pc);
        // Starts with a text so that the failing case proves something: LoadString must return
        // FALSE and also leave the string empty, not "old".
        CString text("old");
        EXPECT_EQ(text.LoadString(c.id), c.found);
        EXPECT_EQ(text, c.bytes);
    }
}

} // namespace
