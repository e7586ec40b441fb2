// The program's compiled resources, as the resource compiler (tools/) emits them, and
// their lookup by number in a language. Texts are bytes of the ANSI code page of their
// language (1252 for English, 950 for Traditional Chinese, 936 for Simplified Chinese).
#pragma once

#include "platform/win32/windef.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace win32::res {

constexpr WORD kLangNeutral = 0;
constexpr WORD kLangEnglish = 1033;
constexpr WORD kLangTraditionalChinese = 1028;
constexpr WORD kLangSimplifiedChinese = 2052;

struct DialogItem {
    std::string className; // "BUTTON", "EDIT", "STATIC", "COMBOBOX"
    std::string text;      // for SS_ICON statics: the icon's number as text, e.g. "128"
    int id;                // 0xFFFF (-1 as written) for none
    DWORD style;           // including WS_CHILD | WS_VISIBLE as compiled
    DWORD exStyle;
    short x, y, cx, cy; // dialog units
};

struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy; // dialog units
    std::string caption;
    std::string fontName;
    int pointSize;
    std::vector<DialogItem> items; // in tab order
};

struct MenuItem {
    std::string text;
    UINT id;    // 0 for pop-ups and separators
    UINT flags; // MF_POPUP, MF_GRAYED, MF_SEPARATOR as compiled
    std::vector<MenuItem> children;
};

struct MenuTemplate {
    std::vector<MenuItem> items;
};

// A whole .bmp or .ico file as stored in res/.
struct BinaryResource {
    std::span<const std::uint8_t> bytes;
};

// One resource of each kind under a number and a language. The lookup takes the exact
// language first, then falls back as Windows does: neutral, English, then any language.
const DialogTemplate* FindDialog(UINT id, WORD lang);
const MenuTemplate* FindMenu(UINT id, WORD lang);
const std::string* FindString(UINT id, WORD lang);
const BinaryResource* FindBitmap(UINT id, WORD lang);
const BinaryResource* FindIcon(UINT id, WORD lang);

// What the resource compiler's generated source registers.
struct Table {
    struct Dialog {
        UINT id;
        WORD lang;
        DialogTemplate value;
    };
    struct Menu {
        UINT id;
        WORD lang;
        MenuTemplate value;
    };
    struct String {
        UINT id;
        WORD lang;
        std::string value;
    };
    struct Binary {
        UINT id;
        WORD lang;
        BinaryResource value;
    };
    std::vector<Dialog> dialogs;
    std::vector<Menu> menus;
    std::vector<String> strings;
    std::vector<Binary> bitmaps;
    std::vector<Binary> icons;
};

// The generated source defines this; tests may install a table of their own for the program
// on the current machine (null: the program's own again).
const Table& ProgramResources();
void SetResourcesForTest(const Table* table);

} // namespace win32::res
