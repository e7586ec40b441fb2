// The input lines of a scenario: what a person does with mouse and keyboard, and what
// other programs send.
#include "frontend/scenario/ScenarioRunner.h"

#include "frontend/scenario/ScenarioVerbs.h"
#include "platform/machine/MachineScript.h"
#include "platform/win32/driver.h"

#include <vector>

namespace frontend {

using machine::ScriptError;
using machine::ScriptLine;
namespace driver = win32::driver;

namespace {

constexpr UINT kSysAbout = 0x10; // the About item the program adds to its system menu

// Takes the first icon in the list and hands back its window and id as a pair, because TrayLine
// needs both to address the click. With no icon it throws before writing to id.
HWND TrayWindow(const ScriptLine& line, UINT* id) {
    auto icons = driver::TrayIcons();
    if (icons.empty()) {
        throw ScriptError(line.number, "the program has no notification-area icon");
    }
    *id = icons.front().id;
    return icons.front().hwnd;
}

} // namespace

// Unlike Execute, this neither creates a machine nor catches ScriptError, so the caller needs a
// current machine and has to handle the throw. A set-up or host verb is refused with the same
// message as a word that is no verb at all.
void ScenarioRunner::Input(const ScriptLine& line) {
    const ScenarioVerb* verb = FindScenarioVerb(line);
    if (verb == nullptr || verb->kind != VerbKind::Input) {
        throw ScriptError(line.number, "unknown line '" + line.Command() + "'");
    }
    (this->*verb->simulated)(line);
}

void ScenarioRunner::WaitLine(const ScriptLine& line) {
    const int ms = Number(line, 1, "milliseconds");
    // The test has to come before the cast to unsigned: -1 would turn into a wait of
    // 18446744073709551615 ms.
    if (ms < 0) {
        throw ScriptError(line.number, "a wait cannot be negative");
    }
    driver::LetTimePass(static_cast<std::uint64_t>(ms));
}

void ScenarioRunner::ClickLine(const ScriptLine& line) {
    HWND control = Control(line, 1);
    // Control finds a child by its id whether or not it is shown, so a hidden one is refused here;
    // a person could not click it.
    if (!IsWindowVisible(control)) {
        throw ScriptError(line.number, "control " + Word(line, 1) + " is hidden");
    }
    driver::Click(control);
}

void ScenarioRunner::HoverLine(const ScriptLine& line) {
    // The word is compared before Control is called, because Control reads the same word as a
    // numeric id.
    if (Word(line, 1) == "background") {
        // The null test comes first, so HoverBackground is not called without a window; both
        // failures share one message.
        if (ActiveWindow() == nullptr || !driver::HoverBackground(ActiveWindow())) {
            throw ScriptError(line.number, "no background to hover over");
        }
    } else {
        driver::Hover(Control(line, 1));
    }
}

void ScenarioRunner::TypeLine(const ScriptLine& line) {
    HWND edit = Control(line, 1);
    // The script is UTF-8, while the program works in the code page of the machine's language, so
    // the text is converted before it is typed.
    driver::Type(edit, ProgramText(Word(line, 2)));
}

// The line names no control, only a key. Names match exactly and in lower case, so "Enter" ends in
// the error.
void ScenarioRunner::KeyLine(const ScriptLine& line) {
    const std::string& key = Word(line, 1);
    if (key == "enter") {
        driver::PressKey(VK_RETURN);
    } else if (key == "escape") {
        driver::PressKey(VK_ESCAPE);
    } else if (key == "tab") {
        driver::PressKey(VK_TAB);
    } else if (key == "alt+f4") {
        driver::PressKey(VK_F4, driver::kAlt);
    } else {
        throw ScriptError(line.number, "unknown key '" + key + "'");
    }
}

void ScenarioRunner::SelectLine(const ScriptLine& line) {
    HWND combo = Control(line, 1);
    const std::string wanted = Word(line, 2);
    // An empty list, or CB_ERR (-1) as the answer, skips the loop and ends in the error at the
    // bottom.
    const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char item[512] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        // The item comes in the program's code page and is turned into UTF-8 to compare with the
        // script's word. The whole text must match, case included, and of two equal items the
        // first is picked.
        if (Utf8(item) == wanted) {
            driver::PickComboItem(combo, i);
            return;
        }
    }
    throw ScriptError(line.number, "control " + Word(line, 1) + " has no item \"" + wanted + "\"");
}

void ScenarioRunner::TrayLine(const ScriptLine& line) {
    UINT id = 0;
    HWND owner = TrayWindow(line, &id);
    const std::string& how = Word(line, 1);
    // The last arm throws, so action has a value whenever the click is reached. The icon was
    // looked up before this, so a program without one is reported ahead of a wrong word.
    driver::TrayAction action =
        how == "right"      ? driver::TrayAction::RightClick
        : how == "left"     ? driver::TrayAction::LeftClick
        : how == "dblclick" ? driver::TrayAction::DoubleClick
                            : throw ScriptError(line.number, "tray takes right, left or dblclick");
    driver::ClickTrayIcon(owner, id, action);
}

void ScenarioRunner::MenuLine(const ScriptLine& line) {
    std::string why;
    // "none" is tested first because any other word is read as the number of a menu item. Both
    // driver calls report through why, which becomes the script error.
    const bool ok =
        Word(line, 1) == "none"
            ? driver::DismissMenu(&why)
            : driver::ChooseMenuItem(static_cast<UINT>(Number(line, 1, "menu item")), &why);
    if (!ok) {
        throw ScriptError(line.number, why);
    }
}

void ScenarioRunner::SysMenuLine(const ScriptLine& line) {
    std::string why;
    const std::string& item = Word(line, 1);
    const UINT sc = item == "about"      ? kSysAbout
                    : item == "minimize" ? SC_MINIMIZE
                    : item == "close"
                        ? SC_CLOSE
                        : throw ScriptError(line.number, "sysmenu takes about, minimize or close");
    // Without an active window the right-hand side is not evaluated and why stays empty; that is
    // how the throw below picks between its own message and the driver's.
    if (ActiveWindow() == nullptr || !driver::SystemCommand(ActiveWindow(), sc, &why)) {
        throw ScriptError(line.number, why.empty() ? "no active window" : why);
    }
}

void ScenarioRunner::OkLine(const ScriptLine& line) {
    auto boxes = driver::MessageBoxes();
    if (boxes.empty()) {
        throw ScriptError(line.number, "no message box is open");
    }
    // The last box is the one ActiveWindow picks too, so this line and a click act on the same
    // window. The button is found by IDOK, so its caption and language do not matter.
    HWND button = GetDlgItem(boxes.back().hwnd, IDOK);
    if (button == nullptr) {
        throw ScriptError(line.number, "the message box has no OK button");
    }
    driver::Click(button);
}

void ScenarioRunner::CommandMessageLine(const ScriptLine& line) {
    // An empty std::function would throw std::bad_function_call when called, so a program without
    // the callback is treated like one without a window.
    HWND main = m_program.mainWindow ? m_program.mainWindow() : nullptr;
    if (main == nullptr) {
        throw ScriptError(line.number, "the program has no main window");
    }
    // With lParam 0 and an id up to 65535, the high word of wParam is 0 as well, and the message
    // reads as a menu choice rather than a control's notification.
    driver::SendFromOutside(main, WM_COMMAND, static_cast<WPARAM>(Number(line, 1, "command")), 0);
}

// mouse X Y left|right|double|move|down|up: raw input at a screen point, as the desktop
// gives it; the window layer decides what it hits.
void ScenarioRunner::MouseLine(const ScriptLine& line) {
    const POINT p{Number(line, 1, "x"), Number(line, 2, "y")};
    // The far edges are exclusive: on a screen 800 wide, x = 799 passes and x = 800 is refused.
    if (p.x < 0 || p.y < 0 || p.x >= GetSystemMetrics(SM_CXSCREEN) ||
        p.y >= GetSystemMetrics(SM_CYSCREEN)) {
        throw ScriptError(line.number, "the point is off the screen");
    }
    const std::string& how = Word(line, 3);
    // Stays empty for "move", so the loop at the end sends nothing and only the pointer moves.
    std::vector<UINT> buttons;
    if (how == "left") {
        buttons = {WM_LBUTTONDOWN, WM_LBUTTONUP};
    } else if (how == "right") {
        buttons = {WM_RBUTTONDOWN, WM_RBUTTONUP};
    } else if (how == "double") {
        // Windows delivers the second press of a double click as WM_LBUTTONDBLCLK in place of
        // another WM_LBUTTONDOWN, and each press has its own release.
        buttons = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    } else if (how == "down") {
        buttons = {WM_LBUTTONDOWN};
    } else if (how == "up") {
        buttons = {WM_LBUTTONUP};
    } else if (how != "move") {
        throw ScriptError(line.number, "mouse takes left, right, double, move, down or up");
    }
    // The move comes after the word has been checked, so a wrong word leaves the pointer where it
    // was, and before the buttons, so the pointer is at the point when they arrive. A drag is
    // written as down, move and up on separate lines.
    driver::MoveMouse(p);
    for (UINT message : buttons) {
        driver::MouseButton(message, p);
    }
}

// pclock closed|open [tag=N]: the PC-lock tool's message to the main window, with the tag
// the tool and the program agreed on unless the line gives another.
void ScenarioRunner::PcLockLine(const ScriptLine& line) {
    // The line is read before the window is looked up, so whatever ReadPcLock throws comes ahead
    // of the main-window error.
    const PcLockMessage pclock = ReadPcLock(line);
    HWND main = m_program.mainWindow ? m_program.mainWindow() : nullptr;
    if (main == nullptr) {
        throw ScriptError(line.number, "the program has no main window");
    }
    driver::SendFromOutside(main, pclock.message, static_cast<WPARAM>(pclock.tag), 0);
}

} // namespace frontend
