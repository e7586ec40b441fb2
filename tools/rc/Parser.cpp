// The statements of a resource script: LANGUAGE, STRINGTABLE, and numbered DIALOG,
// DIALOGEX, MENU, BITMAP and ICON resources.
#include "tools/rc/CodePage.h"
#include "tools/rc/CompileError.h"
#include "tools/rc/Expressions.h"
#include "tools/rc/Script.h"
#include "tools/rc/TokenStream.h"

#include <cstdio>
#include <set>
#include <tuple>

namespace rc {

namespace {

using win32::res::DialogItem;
using win32::res::DialogTemplate;
using win32::res::MenuItem;
using win32::res::MenuTemplate;

// The WS_ and DS_ values here are the ones this parser adds by itself. Scripts reach the same
// names through the built-in table in Symbols.cpp, so the two sets have to agree.
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
constexpr std::uint32_t DS_SETFONT = 0x0040;

// The built-in symbols hold no MF_ names: a script sets these flags through the menu option
// keywords, SEPARATOR and POPUP.
constexpr std::uint32_t MF_GRAYED = 0x0001;
constexpr std::uint32_t MF_DISABLED = 0x0002;
constexpr std::uint32_t MF_CHECKED = 0x0008;
constexpr std::uint32_t MF_POPUP = 0x0010;
constexpr std::uint32_t MF_MENUBARBREAK = 0x0020;
constexpr std::uint32_t MF_MENUBREAK = 0x0040;
constexpr std::uint32_t MF_SEPARATOR = 0x0800;
constexpr std::uint32_t MF_HELP = 0x4000;

constexpr std::uint16_t kLangEnglishUs = 1033;
constexpr std::uint32_t kMaxId = 0xFFFF;
// Stored for a control whose ID is written as -1; it is -1 cut to 16 bits.
constexpr std::uint32_t kNoControlId = 0xFFFF;
// A Win32 dialog template counts its controls in a 16-bit field.
constexpr std::size_t kMaxDialogItems = 0xFFFF;
// Bounds the recursion of MenuItems, so that a deeply nested script ends in an error and not in an
// exhausted stack.
constexpr int kMaxMenuDepth = 16;

// Bytes of the file headers that tell a picture apart from anything else.
constexpr std::size_t kBmpFileHeaderSize = 14;
constexpr std::size_t kBmpMinInfoHeaderSize = 12;
constexpr std::size_t kIcoHeaderSize = 6;
constexpr std::size_t kIcoEntrySize = 16;

// One row per shorthand control statement. The style is what the keyword adds to WS_CHILD |
// WS_VISIBLE, so LTEXT comes to 0x50020000 and DEFPUSHBUTTON to 0x50010001.
struct ControlKind {
    const char* keyword;
    const char* className;
    std::uint32_t style;
    // False where the statement begins with the control's ID, as EDITTEXT does; Control then reads
    // no text.
    bool hasText;
};

// The control statements and what each one means, as resource compilers have it.
constexpr ControlKind kControlKinds[] = {
    {"LTEXT", "STATIC", 0x0000 | WS_GROUP, true},
    {"RTEXT", "STATIC", 0x0002 | WS_GROUP, true},
    {"CTEXT", "STATIC", 0x0001 | WS_GROUP, true},
    {"PUSHBUTTON", "BUTTON", 0x0000 | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", "BUTTON", 0x0001 | WS_TABSTOP, true},
    {"CHECKBOX", "BUTTON", 0x0002 | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "BUTTON", 0x0003 | WS_TABSTOP, true},
    {"RADIOBUTTON", "BUTTON", 0x0004, true},
    {"AUTORADIOBUTTON", "BUTTON", 0x0009, true},
    {"GROUPBOX", "BUTTON", 0x0007, true},
    {"EDITTEXT", "EDIT", 0x0000 | WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", "COMBOBOX", 0x0001 | WS_TABSTOP, false},
    {"LISTBOX", "LISTBOX", 0x0001 | WS_BORDER, false},
};

// Classes that CONTROL accepts without quotes. The spelling here is the one stored, whatever case
// the script uses.
constexpr const char* kWindowClassKeywords[] = {"BUTTON",   "EDIT",    "STATIC",
                                                "COMBOBOX", "LISTBOX", "SCROLLBAR"};

// Accepted in the head of a resource and dropped; none of them reaches the compiled script.
constexpr const char* kMemoryFlags[] = {"DISCARDABLE", "MOVEABLE",   "FIXED",  "PURE",     "IMPURE",
                                        "PRELOAD",     "LOADONCALL", "SHARED", "NONSHARED"};

struct MenuOption {
    const char* keyword;
    std::uint32_t flag;
};

constexpr MenuOption kMenuOptions[] = {
    {"CHECKED", MF_CHECKED},           {"GRAYED", MF_GRAYED},       {"INACTIVE", MF_DISABLED},
    {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP},
};

// First part of the key in m_defined, which keeps the numbering of each kind apart. DIALOG and
// DIALOGEX share one kind, so they cannot both define the same number in one language.
enum class Kind { Dialog, Menu, Bitmap, Icon, String };

// Changes ASCII letters only and does not depend on the locale; other bytes pass through
// untouched.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::string LangName(std::uint16_t lang) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", lang);
    return text;
}

// Recursive-descent parser for one script. Run picks the statement, and the statement's method
// reads its tokens from m_tokens, checks them and appends a finished entry to m_script. Faults go
// to FailAt, which does not return: the code after a failed check relies on the check having held.
// Statement methods start behind their keyword and consume their own END.
class Parser {
public:
    Parser(SourceFiles& files, const std::string& path)
        : m_files(files), m_tokens(files, path, m_symbols) {}

    CompiledScript Run();

private:
    // Tokens.
    Token Expect(char punct, const std::string& context);
    Token ExpectString(const std::string& context);
    void ExpectBegin(const std::string& context);
    bool AtBegin() { return m_tokens.Peek().IsKeyword("BEGIN") || m_tokens.Peek().IsPunct('{'); }
    bool AtEnd() { return m_tokens.Peek().IsKeyword("END") || m_tokens.Peek().IsPunct('}'); }
    bool TakeComma();
    void FailUnclosed(const std::string& what, int beginLine);

    // Values.
    std::uint32_t Expression() { return ParseExpression(m_tokens, m_symbols); }
    std::uint32_t Style(std::uint32_t initial) { return ParseStyle(m_tokens, m_symbols, initial); }
    short DialogUnits(const std::string& what);
    UINT ResourceId();
    WORD Language();
    std::string Text(const Token& token, WORD lang);
    void SkipMemoryFlags();
    bool CommonOption(WORD& lang);
    void Register(Kind kind, UINT id, WORD lang, const Token& at, const char* what);

    // Statements.
    void StringTable();
    void Dialog(UINT id, bool extended);
    DialogItem Control(WORD lang, bool extended);
    std::string ControlText(WORD lang);
    int ControlId();
    void Menu(UINT id);
    void MenuItems(std::vector<MenuItem>& items, WORD lang, int depth);
    UINT MenuOptions();
    void Binary(UINT id, Kind kind);

    SourceFiles& m_files;
    // Declared before m_tokens because members are built in this order and the token stream's
    // constructor is handed the symbols.
    Symbols m_symbols;
    TokenStream m_tokens;
    CompiledScript m_script;
    // Language for resources that name none themselves. A LANGUAGE statement between resources
    // changes it for what follows; one inside a resource's head changes only that method's local
    // copy.
    WORD m_lang = kLangEnglishUs;
    std::set<std::tuple<Kind, UINT, WORD>> m_defined;
};

Token Parser::Expect(char punct, const std::string& context) {
    Token token = m_tokens.Take();
    if (!token.IsPunct(punct)) {
        FailAt(token, std::string("expected '") + punct + "' " + context + " but found " +
                          Describe(token));
    }
    return token;
}

Token Parser::ExpectString(const std::string& context) {
    Token token = m_tokens.Take();
    if (token.kind != TokenKind::String) {
        FailAt(token, "expected " + context + " in quotes but found " + Describe(token));
    }
    return token;
}

void Parser::ExpectBegin(const std::string& context) {
    if (!AtBegin()) {
        FailAt(m_tokens.Peek(),
               "expected BEGIN " + context + " but found " + Describe(m_tokens.Peek()));
    }
    m_tokens.Take();
}

bool Parser::TakeComma() {
    if (m_tokens.Peek().IsPunct(',')) {
        m_tokens.Take();
        return true;
    }
    return false;
}

// Callers test for the end of input inside their loops, so a missing END is reported with the line
// where the block began rather than as an odd token.
void Parser::FailUnclosed(const std::string& what, int beginLine) {
    FailAt(m_tokens.Peek(),
           what + " opened on line " + std::to_string(beginLine) + " is not closed with END");
}

short Parser::DialogUnits(const std::string& what) {
    Token at = m_tokens.Peek();
    // Expression yields unsigned 32-bit values, so a negative coordinate arrives wrapped:
    // 0xFFFFFFFB becomes -5 here and passes, while 40000 is refused.
    auto value = static_cast<std::int32_t>(Expression());
    if (value < -32768 || value > 32767) {
        FailAt(at, what + " " + std::to_string(value) + " does not fit in 16 bits");
    }
    return static_cast<short>(value);
}

// Takes exactly one token, a number or a name with a known value, and not an expression. Zero is
// refused along with anything above 65535.
UINT Parser::ResourceId() {
    Token token = m_tokens.Take();
    std::uint32_t value = 0;
    if (token.kind == TokenKind::Number) {
        value = token.value;
    } else if (token.kind == TokenKind::Identifier) {
        auto known = m_symbols.Find(token.text);
        if (!known) {
            FailAt(token, "unknown name '" + token.text + "'; resources are named by number");
        }
        value = *known;
    } else {
        FailAt(token, "expected a resource number but found " + Describe(token));
    }
    if (value == 0 || value > kMaxId) {
        FailAt(token, "resource number " + std::to_string(value) + " is not within 1 to 65535");
    }
    return value;
}

WORD Parser::Language() {
    // Copied before the expressions consume it, so that errors point at the start of the pair.
    Token at = m_tokens.Peek();
    std::uint32_t primary = Expression();
    Expect(',', "between the language and its sublanguage");
    std::uint32_t sub = Expression();
    // A Windows language ID keeps the primary language in its low 10 bits and the sublanguage in
    // the 6 above. Larger values would spill into each other once combined.
    if (primary > 0x3FF || sub > 0x3F) {
        FailAt(at, "language or sublanguage out of range");
    }
    // English 0x09 with sublanguage 0x01 gives 0x0400 | 0x09 = 0x0409; Chinese 0x04 with
    // sublanguage 0x02 gives 0x0804.
    auto lang = static_cast<WORD>((sub << 10) | primary);
    // Refusing languages without a code page here is what lets Text use the result of CodePageOf
    // unchecked.
    if (!CodePageOf(lang)) {
        FailAt(at, "language " + LangName(lang) +
                       " is not supported (English 0x0409, Traditional Chinese 0x0404, "
                       "Simplified Chinese 0x0804, neutral 0)");
    }
    return lang;
}

// Converts a string token from UTF-8 to the code page of its resource's language. The language
// must be one that Language accepted, or the initial 0x0409. Text the conversion refuses is
// reported at the string itself.
std::string Parser::Text(const Token& token, WORD lang) {
    std::string error;
    auto text = ToCodePage(token.text, *CodePageOf(lang), error);
    if (!text) {
        FailAt(token, error);
    }
    return *text;
}

// Takes flags in any number and order, and stops at the first token that is not one, leaving it
// for the caller.
void Parser::SkipMemoryFlags() {
    for (;;) {
        bool flag = false;
        for (const char* keyword : kMemoryFlags) {
            flag = flag || m_tokens.Peek().IsKeyword(keyword);
        }
        if (!flag) {
            return;
        }
        m_tokens.Take();
    }
}

// LANGUAGE, CHARACTERISTICS and VERSION may stand in the head of any resource.
bool Parser::CommonOption(WORD& lang) {
    const Token& next = m_tokens.Peek();
    if (next.IsKeyword("LANGUAGE")) {
        m_tokens.Take();
        lang = Language();
        return true;
    }
    if (next.IsKeyword("CHARACTERISTICS") || next.IsKeyword("VERSION")) {
        m_tokens.Take();
        // The value has to parse but is not kept.
        Expression();
        return true;
    }
    return false;
}

// The key is kind, number and language together: dialog 101 may exist in both English and Chinese,
// and next to a menu 101, but not twice in English. Callers register only after the head is read,
// when the language is final.
void Parser::Register(Kind kind, UINT id, WORD lang, const Token& at, const char* what) {
    if (!m_defined.emplace(kind, id, lang).second) {
        FailAt(at, std::string(what) + " " + std::to_string(id) +
                       " is defined twice for language " + LangName(lang));
    }
}

CompiledScript Parser::Run() {
    for (;;) {
        const Token& next = m_tokens.Peek();
        if (next.kind == TokenKind::End) {
            // Moves the result out, so Run is good for a single call on a parser.
            return std::move(m_script);
        }
        // LANGUAGE and STRINGTABLE carry no number in front, so they are tested before ResourceId
        // takes the token.
        if (next.IsKeyword("LANGUAGE")) {
            m_tokens.Take();
            m_lang = Language();
            continue;
        }
        if (next.IsKeyword("STRINGTABLE")) {
            m_tokens.Take();
            StringTable();
            continue;
        }
        UINT id = ResourceId();
        Token type = m_tokens.Take();
        if (type.IsKeyword("DIALOG") || type.IsKeyword("DIALOGEX")) {
            Dialog(id, type.IsKeyword("DIALOGEX"));
        } else if (type.IsKeyword("MENU")) {
            Menu(id);
        } else if (type.IsKeyword("BITMAP")) {
            Binary(id, Kind::Bitmap);
        } else if (type.IsKeyword("ICON")) {
            Binary(id, Kind::Icon);
        } else if (type.kind == TokenKind::Identifier) {
            FailAt(type, "resource type '" + type.text + "' is not supported");
        } else {
            FailAt(type, "expected a resource type after " + std::to_string(id) + " but found " +
                             Describe(type));
        }
    }
}

void Parser::StringTable() {
    int beginLine = m_tokens.Peek().line;
    WORD lang = m_lang;
    SkipMemoryFlags();
    // The body is empty because the call in the condition does the work.
    while (CommonOption(lang)) {
    }
    ExpectBegin("after STRINGTABLE");
    while (!AtEnd()) {
        // The end of input is not END, so without this test the next line would try to read a
        // string number from it.
        if (m_tokens.Peek().kind == TokenKind::End) {
            FailUnclosed("STRINGTABLE", beginLine);
        }
        Token at = m_tokens.Peek();
        std::uint32_t id = Expression();
        // String numbers may be 0, unlike the numbers ResourceId accepts.
        if (id > kMaxId) {
            FailAt(at, "string number " + std::to_string(id) + " is not within 0 to 65535");
        }
        // The comma between number and text is optional, so its absence is not an error.
        TakeComma();
        Token text = ExpectString("the text of string " + std::to_string(id));
        Register(Kind::String, id, lang, at, "string");
        m_script.strings.push_back({id, lang, Text(text, lang)});
    }
    m_tokens.Take();
}

// Reads position and size, then options in any order up to BEGIN, then the controls. Caption and
// font name are held as tokens until all options are read, because a LANGUAGE option after CAPTION
// still decides the code page both are converted to.
void Parser::Dialog(UINT id, bool extended) {
    Token head = m_tokens.Peek();
    WORD lang = m_lang;
    SkipMemoryFlags();
    DialogTemplate dialog{};
    dialog.x = DialogUnits("x");
    Expect(',', "after x");
    dialog.y = DialogUnits("y");
    Expect(',', "after y");
    dialog.cx = DialogUnits("width");
    Expect(',', "after the width");
    dialog.cy = DialogUnits("height");
    // The order of the test matters: in a plain DIALOG the comma is left in place, and the option
    // loop reports it.
    if (extended && TakeComma()) {
        Expression(); // help ID
    }
    bool hasStyle = false;
    bool hasCaption = false;
    bool hasFont = false;
    Token captionToken;
    Token fontToken;
    while (!AtBegin()) {
        Token option = m_tokens.Take();
        if (option.IsKeyword("STYLE")) {
            dialog.style = Style(0);
            hasStyle = true;
        } else if (option.IsKeyword("EXSTYLE")) {
            dialog.exStyle = Style(0);
        } else if (option.IsKeyword("CAPTION")) {
            captionToken = ExpectString("the caption");
            hasCaption = true;
        } else if (option.IsKeyword("FONT")) {
            Token size = m_tokens.Peek();
            dialog.pointSize = static_cast<int>(Expression());
            // Sizes above 0x7FFFFFFF turn negative in the cast and are caught by the first half of
            // the test.
            if (dialog.pointSize <= 0 || dialog.pointSize > 0x7FFF) {
                FailAt(size, "font size out of range");
            }
            Expect(',', "after the font size");
            fontToken = ExpectString("the font name");
            hasFont = true;
            // DIALOGEX fonts may go on with weight, italic and character set.
            for (int extra = 0; extended && extra < 3 && TakeComma(); ++extra) {
                Expression();
            }
        } else if (option.IsKeyword("LANGUAGE")) {
            lang = Language();
        } else if (option.IsKeyword("CHARACTERISTICS") || option.IsKeyword("VERSION")) {
            Expression();
        } else if (option.IsKeyword("MENU") || option.IsKeyword("CLASS")) {
            FailAt(option, "dialog " + option.text + " is not supported");
        } else {
            FailAt(option, "expected BEGIN or a dialog option but found " + Describe(option));
        }
    }
    Register(Kind::Dialog, id, lang, head, "dialog");
    // Without a STYLE option the style is 0x80880000. A caption makes it 0x80C80000, and a font
    // then 0x80C80040. An explicit STYLE replaces the default, but the caption and font bits are
    // still added to it.
    dialog.style = hasStyle ? dialog.style : (WS_POPUP | WS_BORDER | WS_SYSMENU);
    if (hasCaption) {
        dialog.style |= WS_CAPTION;
        dialog.caption = Text(captionToken, lang);
    }
    if (hasFont) {
        dialog.style |= DS_SETFONT;
        dialog.fontName = Text(fontToken, lang);
    }
    // The option loop ended on BEGIN or '{', so this takes that token without checking it again.
    int beginLine = m_tokens.Take().line;
    while (!AtEnd()) {
        if (m_tokens.Peek().kind == TokenKind::End) {
            FailUnclosed("dialog " + std::to_string(id), beginLine);
        }
        if (dialog.items.size() >= kMaxDialogItems) {
            FailAt(m_tokens.Peek(), "too many controls in dialog " + std::to_string(id));
        }
        dialog.items.push_back(Control(lang, extended));
    }
    m_tokens.Take();
    m_script.dialogs.push_back({id, lang, std::move(dialog)});
}

// Text in quotes is converted to the dialog's language; a number is stored as its decimal digits.
std::string Parser::ControlText(WORD lang) {
    if (m_tokens.Peek().kind == TokenKind::String) {
        return Text(m_tokens.Take(), lang);
    }
    // A number names a resource, as the icon of an SS_ICON static.
    return std::to_string(Expression());
}

int Parser::ControlId() {
    Token at = m_tokens.Peek();
    std::uint32_t value = Expression();
    // This is how -1, and the built-in IDC_STATIC, arrive from an unsigned expression. It must be
    // tested before the range, which it would fail.
    if (value == 0xFFFFFFFF) {
        return static_cast<int>(kNoControlId);
    }
    if (value > kMaxId) {
        FailAt(at, "control ID " + std::to_string(static_cast<std::int32_t>(value)) +
                       " is not within 0 to 65535 (or -1 for none)");
    }
    return static_cast<int>(value);
}

// Two layouts share this method. CONTROL gives text, ID, class and style before the position, with
// an optional extended style after it. The shorthand statements take class and base style from
// their keyword, and may add a style and then an extended style after the size.
DialogItem Parser::Control(WORD lang, bool extended) {
    Token keyword = m_tokens.Take();
    DialogItem item{};
    std::uint32_t style = WS_CHILD | WS_VISIBLE;
    bool positionRequired = true;
    if (keyword.IsKeyword("CONTROL")) {
        item.text = ControlText(lang);
        Expect(',', "after the control's text");
        item.id = ControlId();
        Expect(',', "after the control's ID");
        Token cls = m_tokens.Take();
        if (cls.kind == TokenKind::String) {
            if (cls.text.empty()) {
                FailAt(cls, "empty window class name");
            }
            for (char c : cls.text) {
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
                    FailAt(cls, "window class names are plain ASCII");
                }
            }
            // Brings quoted names to the same upper case as the unquoted keywords, so "Button" and
            // BUTTON store one class name.
            item.className = Upper(cls.text);
        } else {
            for (const char* name : kWindowClassKeywords) {
                if (cls.IsKeyword(name)) {
                    item.className = name;
                }
            }
            // Still empty when no keyword matched, which also covers numbers and punctuation.
            if (item.className.empty()) {
                FailAt(cls, "expected a window class but found " + Describe(cls));
            }
        }
        Expect(',', "after the window class");
        item.style = Style(style);
        Expect(',', "after the style");
    } else {
        const ControlKind* kind = nullptr;
        for (const ControlKind& k : kControlKinds) {
            if (keyword.IsKeyword(k.keyword)) {
                kind = &k;
            }
        }
        // ICON has no row in kControlKinds, so kind stays null for it; each use of kind below
        // tests icon first.
        bool icon = keyword.IsKeyword("ICON");
        if (kind == nullptr && !icon) {
            FailAt(keyword, "expected a control statement or END but found " + Describe(keyword));
        }
        item.className = icon ? "STATIC" : kind->className;
        style |= icon ? 0x0003 /* SS_ICON */ : kind->style;
        if (icon || kind->hasText) {
            item.text = ControlText(lang);
            Expect(',', "after the control's text");
        }
        item.id = ControlId();
        Expect(',', "after the control's ID");
        item.style = style;
        positionRequired = !icon;
    }
    item.x = DialogUnits("x");
    Expect(',', "after x");
    item.y = DialogUnits("y");
    // Only ICON may stop after y. If a comma follows, a size is expected and both of its parts are
    // required.
    if (!positionRequired && !m_tokens.Peek().IsPunct(',')) {
        return item; // ICON may leave out its size
    }
    Expect(',', "after y");
    item.cx = DialogUnits("width");
    Expect(',', "after the width");
    item.cy = DialogUnits("height");
    bool generic = keyword.IsKeyword("CONTROL");
    if (TakeComma()) {
        if (generic) {
            item.exStyle = Style(0);
        } else {
            // The optional style starts from the keyword's own style, passed in as the initial
            // value, whereas CONTROL's style starts from WS_CHILD | WS_VISIBLE alone.
            item.style = Style(item.style);
            if (TakeComma()) {
                item.exStyle = Style(0);
            }
        }
        // Reached only when a style or extended style list was begun, since the help ID comes
        // last.
        if (extended && TakeComma()) {
            Expression(); // help ID
        }
    }
    return item;
}

void Parser::Menu(UINT id) {
    Token head = m_tokens.Peek();
    WORD lang = m_lang;
    SkipMemoryFlags();
    while (CommonOption(lang)) {
    }
    Register(Kind::Menu, id, lang, head, "menu");
    MenuTemplate menu;
    MenuItems(menu.items, lang, 0);
    m_script.menus.push_back({id, lang, std::move(menu)});
}

// Collects options until a token that is not one, which stays unread. Commas between options may
// be left out, but a comma with no option behind it is an error. ", CHECKED, GRAYED" gives 0x0008
// | 0x0001 = 0x0009.
UINT Parser::MenuOptions() {
    UINT flags = 0;
    for (;;) {
        bool comma = TakeComma();
        const MenuOption* found = nullptr;
        for (const MenuOption& option : kMenuOptions) {
            if (m_tokens.Peek().IsKeyword(option.keyword)) {
                found = &option;
            }
        }
        if (found == nullptr) {
            if (comma) {
                FailAt(m_tokens.Peek(),
                       "expected a menu option after ',' but found " + Describe(m_tokens.Peek()));
            }
            return flags;
        }
        m_tokens.Take();
        flags |= found->flag;
    }
}

// Reads one BEGIN...END block and calls itself for each POPUP, with the pop-up's children as the
// new target list. All levels share the language of the menu. Depth is 0 for the menu itself and
// may reach kMaxMenuDepth.
void Parser::MenuItems(std::vector<MenuItem>& items, WORD lang, int depth) {
    if (depth > kMaxMenuDepth) {
        FailAt(m_tokens.Peek(), "menus nested too deeply");
    }
    int beginLine = m_tokens.Peek().line;
    ExpectBegin(depth == 0 ? "after MENU" : "after POPUP");
    while (!AtEnd()) {
        Token keyword = m_tokens.Take();
        MenuItem item{};
        if (keyword.IsKeyword("MENUITEM")) {
            if (m_tokens.Peek().IsKeyword("SEPARATOR")) {
                m_tokens.Take();
                item.flags = MF_SEPARATOR;
            } else {
                item.text = Text(ExpectString("the item's text"), lang);
                Expect(',', "after the item's text");
                Token at = m_tokens.Peek();
                std::uint32_t id = Expression();
                if (id > kMaxId) {
                    FailAt(at, "menu item ID " + std::to_string(id) + " is not within 0 to 65535");
                }
                item.id = id;
                item.flags = MenuOptions();
            }
        } else if (keyword.IsKeyword("POPUP")) {
            item.text = Text(ExpectString("the pop-up's text"), lang);
            item.flags = MF_POPUP | MenuOptions();
            // Options come before the nested block, so the flags are complete before the children
            // are read.
            MenuItems(item.children, lang, depth + 1);
        } else if (keyword.kind == TokenKind::End) {
            FailUnclosed("menu", beginLine);
        } else {
            FailAt(keyword, "expected MENUITEM, POPUP or END but found " + Describe(keyword));
        }
        items.push_back(std::move(item));
    }
    m_tokens.Take();
}

// Reads up to 4 bytes, least significant first: 34 12 gives 0x1234. It does not check the length,
// so callers must know that offset + size lies within the bytes.
std::uint32_t ReadLe(const std::string& bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value =
            (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Empty when the bytes can be a file of the kind, else why not.
std::string CheckPicture(const std::string& bytes, Kind kind) {
    if (kind == Kind::Bitmap) {
        // The length test comes first, as the reads below go up to offset 17 and need at least 14
        // + 12 = 26 bytes.
        if (bytes.size() < kBmpFileHeaderSize + kBmpMinInfoHeaderSize || bytes[0] != 'B' ||
            bytes[1] != 'M') {
            return "is not a BMP file";
        }
        std::uint32_t pixelOffset = ReadLe(bytes, 10, 4);
        std::uint32_t infoSize = ReadLe(bytes, kBmpFileHeaderSize, 4);
        if (infoSize < kBmpMinInfoHeaderSize || kBmpFileHeaderSize + infoSize > bytes.size() ||
            pixelOffset > bytes.size()) {
            return "is a damaged BMP file";
        }
        return "";
    }
    // An ICO file starts with a zero word and then type 1; cursor files use type 2 and are
    // refused.
    if (bytes.size() < kIcoHeaderSize || ReadLe(bytes, 0, 2) != 0 || ReadLe(bytes, 2, 2) != 1) {
        return "is not an ICO file";
    }
    std::uint32_t count = ReadLe(bytes, 4, 2);
    // The whole directory has to be present before its entries are read: two icons need 6 + 2 * 16
    // = 38 bytes.
    if (count == 0 || kIcoHeaderSize + count * kIcoEntrySize > bytes.size()) {
        return "is a damaged ICO file";
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t entry = kIcoHeaderSize + i * kIcoEntrySize;
        // Held in 64 bits so that the sum of two 32-bit fields cannot wrap round and pass the
        // test.
        std::uint64_t size = ReadLe(bytes, entry + 8, 4);
        std::uint64_t offset = ReadLe(bytes, entry + 12, 4);
        if (offset + size > bytes.size()) {
            return "is a damaged ICO file";
        }
    }
    return "";
}

void Parser::Binary(UINT id, Kind kind) {
    WORD lang = m_lang;
    SkipMemoryFlags();
    while (CommonOption(lang)) {
    }
    Token name = ExpectString("the file name");
    // Registered before the file is read, so a duplicate is reported without touching the file.
    Register(kind, id, lang, name, kind == Kind::Bitmap ? "bitmap" : "icon");
    std::string error;
    // Resolved against the file that holds this statement, which for an included script may be in
    // another folder than the main one.
    auto path = ResolveRelative(*name.file, name.text, error);
    if (!path) {
        FailAt(name, error);
    }
    auto bytes = m_files.Read(*path, error);
    if (!bytes) {
        FailAt(name, error);
    }
    std::string fault = CheckPicture(*bytes, kind);
    if (!fault.empty()) {
        FailAt(name, "'" + *path + "' " + fault);
    }
    auto& list = kind == Kind::Bitmap ? m_script.bitmaps : m_script.icons;
    // The file is stored whole, headers included; the check only inspects it.
    list.push_back({id, lang, std::move(*bytes)});
}

} // namespace

CompiledScript Compile(SourceFiles& files, const std::string& path) {
    return Parser(files, path).Run();
}

} // namespace rc
