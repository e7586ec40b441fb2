// The resource compiler: what it makes of a script, and how it refuses a bad one.
#include "tools/rc/CompileError.h"
#include "tools/rc/Emitter.h"
#include "tools/rc/Script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs resource scripts held in memory through rc::Compile and checks three outcomes: the exact
// values a good script turns into, the file, line and message of the CompileError for a bad one,
// and no other exception for a script cut at each of its bytes. The tests hand their text to
// CompileText, which files it under this path beside the pictures and headers the test supplied.
// The folder in the path matters, because names inside a script are looked up next to it:
// "tiny.bmp" is found as res/tiny.bmp.
constexpr const char* kScriptPath = "res/test.rc";

// The smallest file that passes for a BMP: file header and a 12-byte core header.
std::string TinyBmp() {
    // 14 bytes of file header and 12 of core header make 26, so the pixel offset set below equals
    // the file size and no pixels follow.
    std::string b(26, '\0');
    b[0] = 'B';
    b[1] = 'M';
    b[10] = 26; // pixel data offset
    b[14] = 12; // header size
    return b;
}

// Adds the script to the given files and compiles it from there. A CompileError passes through to
// the caller, which the tests of bad input rely on.
rc::CompiledScript CompileText(const std::string& text, rc::MemoryFiles files = {}) {
    files.Add(kScriptPath, text);
    return rc::Compile(files, kScriptPath);
}

TEST(ResourceCompiler, CompilesStylesTextsAndDefaults) {
    const std::string script = "#include <windows.h>\n"
                               "#define IDC_X (8 + 2)\n"
                               "LANGUAGE LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL\n"
                               "7 DIALOGEX 1, 2, 30, 40\n"
                               "CAPTION \"確定\"\n"
                               "FONT 9, \"Tahoma\", 400, 0, 1\n"
                               "BEGIN\n"
                               "  EDITTEXT IDC_X, 1, 2, 3, 4, ES_PASSWORD | NOT WS_TABSTOP\n"
                               "  ICON 128, -1, 5, 6\n"
                               "  CONTROL \"t\", 11, \"button\", BS_AUTOCHECKBOX, 7, 8, 9, 10,"
                               " WS_EX_CLIENTEDGE\n"
                               "END\n"
                               "9 MENU { POPUP \"P\" { MENUITEM \"A\\tB\", 5, GRAYED CHECKED\n"
                               "  MENUITEM SEPARATOR } }\n";
    rc::CompiledScript out = CompileText(script);
    ASSERT_EQ(out.dialogs.size(), 1u);
    const auto& d = out.dialogs[0];
    EXPECT_EQ(d.id, 7u);
    // LANG_CHINESE is 4 and the sublanguage, 1, sits from bit 10 up: 4 + 1 * 1024 = 1028. The same
    // LANGUAGE line decides the code page of the caption below.
    EXPECT_EQ(d.lang, 1028);
    // No STYLE: WS_POPUP | WS_BORDER | WS_SYSMENU, with WS_CAPTION and DS_SETFONT added.
    EXPECT_EQ(d.value.style, 0x80C80040u);
    EXPECT_EQ(d.value.caption, "\xBD\x54\xA9\x77"); // 確定 in code page 950
    EXPECT_EQ(d.value.fontName, "Tahoma");
    EXPECT_EQ(d.value.pointSize, 9);
    ASSERT_EQ(d.value.items.size(), 3u);
    const auto& edit = d.value.items[0];
    EXPECT_EQ(edit.className, "EDIT");
    // IDC_X is a macro for (8 + 2), so the id shows that the expression was worked out.
    EXPECT_EQ(edit.id, 10);
    // What stays is WS_CHILD 0x40000000, WS_VISIBLE 0x10000000, WS_BORDER 0x00800000 and
    // ES_PASSWORD 0x20.
    EXPECT_EQ(edit.style, 0x50800020u); // WS_TABSTOP taken back out
    const auto& icon = d.value.items[1];
    EXPECT_EQ(icon.className, "STATIC");
    // The icon's number is kept as decimal text, in the field that holds the caption of other
    // controls.
    EXPECT_EQ(icon.text, "128");
    // The script's -1 is held in 16 bits, so it reads back as 0xFFFF.
    EXPECT_EQ(icon.id, 0xFFFF);
    EXPECT_EQ(icon.style, 0x50000003u);
    EXPECT_EQ(icon.cx, 0);
    const auto& check = d.value.items[2];
    EXPECT_EQ(check.className, "BUTTON");
    // A CONTROL line gets WS_CHILD | WS_VISIBLE added to the style it states, here BS_AUTOCHECKBOX
    // (3), but no WS_TABSTOP.
    EXPECT_EQ(check.style, 0x50000003u);
    EXPECT_EQ(check.exStyle, 0x200u);
    EXPECT_EQ(check.cy, 10);

    ASSERT_EQ(out.menus.size(), 1u);
    const auto& popup = out.menus[0].value.items.at(0);
    EXPECT_EQ(popup.flags, 0x10u);
    ASSERT_EQ(popup.children.size(), 2u);
    EXPECT_EQ(popup.children[0].text, "A\tB");
    EXPECT_EQ(popup.children[0].flags, 0x09u); // MF_GRAYED | MF_CHECKED
    EXPECT_EQ(popup.children[1].flags, 0x800u);

    // The generated source names what it holds.
    std::string source = rc::EmitCpp(out, "test.rc");
    EXPECT_NE(source.find("const Table& ProgramResources()"), std::string::npos);
    // The four code page 950 bytes BD 54 A9 77 come out as octal escapes where they are not
    // printable. An octal escape ends after three digits at most, so a letter or digit behind it
    // cannot be read as part of it.
    EXPECT_NE(source.find("std::string(\"\\275T\\251w\", 4)"), std::string::npos);
}

TEST(ResourceCompiler, RefusesBadInputWithFileAndLine) {
    struct Case {
        const char* name;
        std::string script;
        std::string file;
        int line;
        const char* message;
    };
    // 500 parentheses are opened and none is closed. The expected message is the one about depth,
    // so the limit has to be met before the missing ')' is noticed.
    const std::string deep = "1 DIALOG " + std::string(500, '(') + "1";
    const Case cases[] = {
        {"missing comma", "1 DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"x\", 5, 1, 2 3, 4\nEND\n",
         kScriptPath, 3, "expected ','"},
        {"string open at end of line", "STRINGTABLE\nBEGIN\n  5 \"abc\nEND\n", kScriptPath, 3,
         "not closed"},
        {"unknown name", "\n\nSTRINGTABLE BEGIN IDS_NOPE \"x\" END\n", kScriptPath, 3,
         "unknown name 'IDS_NOPE'"},
        {"Chinese in an English table", "STRINGTABLE\nBEGIN\n  1 \"密碼\"\nEND\n", kScriptPath, 3,
         "code page 1252"},
        {"unsupported language", "LANGUAGE 0x07, 1\n", kScriptPath, 1, "not supported"},
        {"menu left open", "1 MENU\nBEGIN\n POPUP \"a\"\n BEGIN\n  MENUITEM \"x\", 5\n",
         kScriptPath, 6, "opened on line 4"},
        {"string defined twice", "STRINGTABLE BEGIN 1 \"a\"\n 1 \"b\" END\n", kScriptPath, 2,
         "defined twice"},
        {"missing picture", "\n1 BITMAP \"nope.bmp\"\n", kScriptPath, 2, "no such file"},
        {"not a picture", "1 ICON \"tiny.bmp\"\n", kScriptPath, 1, "not an ICO file"},
        {"path out of the tree", "1 BITMAP \"../secret.bmp\"\n", kScriptPath, 1, "must not leave"},
        {"absolute path", "#include \"/etc/passwd\"\n", kScriptPath, 1, "must be relative"},
        {"fault in an included file", "#include \"ids.h\"\n", "res/ids.h", 2, "expected a number"},
        {"nested too deeply", deep, kScriptPath, 1, "nested too deeply"},
        {"number too large", "1 DIALOG 0, 0, 99999999999, 1\n", kScriptPath, 1, "32 bits"},
        {"dialog units too large", "1 DIALOG 0, 0, 40000, 1\n", kScriptPath, 1, "16 bits"},
        {"unknown escape", "STRINGTABLE { 1 \"a\\qb\" }\n", kScriptPath, 1, "escape"},
        {"unsupported type", "1 ACCELERATORS { }\n", kScriptPath, 1, "not supported"},
        {"macro with arguments", "#define F(x) x\n", kScriptPath, 1, "arguments"},
        {"stray byte", "1 MENU { }\n\x01", kScriptPath, 2, "unexpected byte 0x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rc::MemoryFiles files;
        // Both files are there for every case. tiny.bmp is a proper bitmap, so the ICON case fails
        // on its content and not on a missing file; ids.h fails on its second line although no
        // script uses B.
        files.Add("res/tiny.bmp", TinyBmp());
        files.Add("res/ids.h", "#define A 1\n#define B (\n");
        try {
            CompileText(c.script, files);
            // Without this a script that compiles would pass unnoticed, since the checks stand in
            // the catch block.
            ADD_FAILURE() << "compiled";
        } catch (const rc::CompileError& e) {
            EXPECT_EQ(e.File(), c.file);
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.what();
        }
    }
}

// Every cut of a valid script either compiles or is refused cleanly: nothing else is thrown
// and nothing crashes.
TEST(ResourceCompiler, EveryTruncationFailsCleanly) {
    const std::string script = "#define IDD 104\n"
                               "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
                               "IDD DIALOG 0, 0, 220, 131\n"
                               "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION\n"
                               "CAPTION \"Title\"\nFONT 8, \"MS Sans Serif\"\n"
                               "BEGIN\n  EDITTEXT 1006, 9, 15, 120, 14, ES_PASSWORD\n"
                               "  CONTROL \"x\", 1014, \"Button\", BS_AUTOCHECKBOX, 1, 2, 3, 4\n"
                               "END\n"
                               "1018 MENU BEGIN POPUP \"POPUP\" BEGIN MENUITEM \"a\", 1, GRAYED\n"
                               "MENUITEM SEPARATOR END END\n"
                               "STRINGTABLE BEGIN 61214 \"Incorrect password !\" END\n"
                               "130 BITMAP \"tiny.bmp\"\n";
    // The bound is inclusive: the cuts run from the empty text to the whole script.
    for (std::size_t cut = 0; cut <= script.size(); ++cut) {
        rc::MemoryFiles files;
        files.Add("res/tiny.bmp", TinyBmp());
        try {
            CompileText(script.substr(0, cut), files);
        } catch (const rc::CompileError&) {
        }
    }
    // The loop accepts a refusal at every length, so the uncut script is compiled once more
    // outside it, where a CompileError fails the test.
    rc::MemoryFiles files;
    files.Add("res/tiny.bmp", TinyBmp());
    rc::CompiledScript whole = CompileText(script, files);
    EXPECT_EQ(whole.bitmaps.size(), 1u);
    // A stated STYLE replaces the default, so WS_SYSMENU is absent: WS_POPUP 0x80000000,
    // WS_CAPTION 0x00C00000 and DS_MODALFRAME 0x80, with DS_SETFONT 0x40 added for the FONT line.
    EXPECT_EQ(whole.dialogs.at(0).value.style, 0x80C000C0u);
}

} // namespace
