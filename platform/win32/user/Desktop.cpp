/*
 * Builds the Desktop that hangs on the current machine and gives the window code its shared
 * helpers. Making a Desktop registers the built-in control and dialog classes and connects plug
 * and play, so a current machine must exist by then. Window handle values come from a counter kept
 * on the machine beside the Desktop, and transcript lines are passed on to the machine.
 */
#include "platform/win32/user/Desktop.h"

#include "platform/machine/Machine.h"

#include <algorithm>
#include <cctype>

namespace win32 {

namespace {

// Window handles look like the even numbers Windows hands out. They are the machine's,
// as the window manager's handle table is one for the whole system.
constexpr std::uintptr_t kFirstHandleValue = 0x00010010;
constexpr std::uintptr_t kHandleStep = 2;

// A type of its own, so that the machine keeps the counter as a separate extension and not as part
// of a Desktop.
struct WindowHandleValues {
    std::uintptr_t next = kFirstHandleValue;
};

// The dialog class keeps the dialog longs in its extra bytes.
constexpr int kDialogExtraBytes = DWLP_USER + static_cast<int>(sizeof(LONG_PTR));

} // namespace

Desktop::Desktop() {
    RegisterSystemClasses();
    ConnectPlugAndPlay(machine::Current());
}

Desktop::~Desktop() = default;

Desktop& Desktop::Current() {
    return machine::Current().Extension<Desktop>();
}

// For callers that may run while no machine is current, where Current() has nothing to ask.
Desktop* Desktop::CurrentOrNull() {
    return machine::HasCurrent() ? &Current() : nullptr;
}

// The first window gets 0x00010010 and the next 0x00010012. Values are not taken back, so a stale
// handle does not come to name a newer window.
std::uintptr_t Desktop::NewHandleValue() {
    std::uintptr_t& next = machine::Current().Extension<WindowHandleValues>().next;
    std::uintptr_t value = next;
    next += kHandleStep;
    return value;
}

void Desktop::RegisterSystemClasses() {
    auto add = [this](const char* name, WNDPROC proc, UINT style, int extra) {
        WindowClass cls;
        cls.name = name;
        cls.proc = proc;
        cls.style = style;
        cls.cbWndExtra = extra;
        // A class background may be a system colour index plus one; the added one keeps colour 0
        // apart from a null brush.
        cls.background = HandleFrom<HBRUSH>(COLOR_BTNFACE + 1);
        cls.bSystem = true;
        m_classes.Register(cls);
    };
    add("BUTTON", ButtonProc, CS_DBLCLKS, 0);
    add("EDIT", EditProc, CS_DBLCLKS, 0);
    add("STATIC", StaticProc, 0, 0);
    add("COMBOBOX", ComboBoxProc, CS_DBLCLKS, 0);
    add(kComboListClass, ComboListProc, CS_DBLCLKS, 0);
    // "#32770" is the class name Windows itself gives dialogs, so programs can look for it.
    add("#32770", DefDlgProcA, CS_DBLCLKS | CS_GLOBALCLASS, kDialogExtraBytes);
}

void Desktop::Record(const std::string& text) {
    machine::Current().Record(text);
}

// Keeps a transcript entry on one line where the text holds line feeds, and marks inner quotes.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\' && i + 1 < text.size() &&
                   (text[i + 1] == '"' || text[i + 1] == 'n' || text[i + 1] == '\\')) {
            // A backslash is doubled just where it could be read as an escape: "C:\Temp" stays as
            // it is, while "C:\new" becomes "C:\\new".
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool IsReported(const Window& window) {
    // A combo box's drop-down list is part of the combo box, not a window of its own.
    return (window.style & WS_CHILD) == 0 && !window.bQuiet && !IsComboList(window);
}

// The parent gets the control's id in the low word and the code in the high word: id 5 with code 1
// gives 0x00010005. SendMessageA returns after the parent has handled it, and the handler may have
// destroyed the control, so don't use w afterwards.
void NotifyParent(HWND control, WORD code) {
    Window* w = Desktop::Current().Windows().FindLive(control);
    if (w == nullptr || w->parent == nullptr) {
        return;
    }
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
                 reinterpret_cast<LPARAM>(control));
}

// Both "#101" and "101" give 101. Empty text, a lone "#" and names such as "MAIN" give 0, which
// stands for no number.
UINT ResourceNumberFromText(const std::string& text) {
    std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return 0;
    }
    return static_cast<UINT>(std::stoul(digits));
}

} // namespace win32
