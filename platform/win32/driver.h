// What a front end uses to run the program's thread, feed it a person's input and look at
// the screen: the headless scenario runner, the SDL desktop and the tests. The program
// itself never includes this.
//
// Running. The program's thread runs inside its own message loops (the modal loop of its
// main dialog, message boxes, pop-up menus). Whenever such a loop would block because no
// message is ready, nothing needs painting, no timer is due and no granted time is left,
// the desktop calls the idle handler. The handler is where a driver acts: it queues input,
// grants time with LetTimePass, plugs a disk, checks what the screen shows, or ends the run
// by throwing. Input is queued and becomes messages when the program looks for them, so a
// handler never runs program code itself. Outside the program's loops (a test's own top
// level), RunUntilIdle and RunFor pump the thread the same way.
#pragma once

#include "platform/win32/winuser.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace win32::driver {

// The thread would wait for a message on the virtual clock and its driver gave it nothing
// to do: nothing would ever arrive.
struct Stalled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- Running -------------------------------------------------------------------------------

using IdleHandler = std::function<void()>;
void SetIdleHandler(IdleHandler handler);

class ScopedIdleHandler {
public:
    explicit ScopedIdleHandler(IdleHandler handler);
    ~ScopedIdleHandler();
    ScopedIdleHandler(const ScopedIdleHandler&) = delete;
    ScopedIdleHandler& operator=(const ScopedIdleHandler&) = delete;

private:
    IdleHandler m_previous;
};

// Grants the thread `ms` of machine time: while it would otherwise wait, the clock moves to
// the next due timer (at once on the virtual clock) until the time is used up.
void LetTimePass(std::uint64_t ms);
// Pumps the thread's messages until it is idle, dispatching them as a plain message loop
// does (with the active dialog's keyboard handling). False once WM_QUIT was taken.
bool RunUntilIdle();
// LetTimePass, then RunUntilIdle.
bool RunFor(std::uint64_t ms);
// No message ready, nothing to paint, no timer due, no granted time left.
bool IsIdle();
std::optional<std::uint64_t> NextTimerDueMs();

// ---- Input, as a person gives it -----------------------------------------------------------

void MoveMouse(POINT screen);
// WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN or WM_RBUTTONUP at a screen point;
// WM_LBUTTONDBLCLK is the second press of a double click.
void MouseButton(UINT message, POINT screen);
// The middle of a window on the screen.
POINT CenterOf(HWND hwnd);
// The pointer moves over the middle of the window (a control: the control).
void Hover(HWND hwnd);
// The pointer moves over a bare spot of the dialog's client area, where the dialog itself
// takes the mouse. False when no such spot exists.
bool HoverBackground(HWND dialog);
// Pointer over the middle, left button pressed and released. A disabled control passes the
// click to its parent, as Windows does.
void Click(HWND hwnd);
void PressLeftButton(HWND hwnd);
void ReleaseLeftButton(HWND hwnd);

enum Modifier : unsigned { kNone = 0, kAlt = 1, kShift = 2, kControl = 4 };
void KeyDown(UINT vk);
void KeyUp(UINT vk);
// A key pressed and released with modifiers held: PressKey(VK_F4, kAlt) is Alt+F4.
void PressKey(UINT vk, unsigned modifiers = kNone);
// Characters typed to the focus, one WM_CHAR per byte (a double-byte character is its lead
// and trail byte).
void TypeChars(std::string_view bytes);
// Click into the edit, select all (Home, Shift+End), then type the characters.
void Type(HWND edit, std::string_view bytes);
// Drop the list down and pick an item with the mouse.
void PickComboItem(HWND combo, int index);

enum class TrayAction { LeftClick, RightClick, DoubleClick };
// False when the window has no notification-area icon with that identifier.
bool ClickTrayIcon(HWND hwnd, UINT id, TrayAction action);
// Choose an item of the open pop-up menu, or close it. False, with the reason, when no
// menu is open or the item is missing, greyed or disabled.
bool ChooseMenuItem(UINT id, std::string* why = nullptr);
bool DismissMenu(std::string* why = nullptr);
// Choose an item of a window's system menu (SC_CLOSE, SC_MINIMIZE, or one the program
// appended). False, with the reason, when the window has no such enabled item.
bool SystemCommand(HWND hwnd, UINT command, std::string* why = nullptr);

// ---- Other programs and the system ---------------------------------------------------------

// A message sent from another program (the PC-lock tool, a command from outside): it is
// delivered as a sent message when the program's thread next looks for messages.
void SendFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The program's process has ended: its windows, timers, queued messages, hooks, classes and
// notification-area icons go, with no message to any of them, and the keys and mouse
// buttons it held are released. The transcript records the windows and icons that went.
void EndProcess();

// ---- What the screen shows -----------------------------------------------------------------

// Top-level windows, topmost first.
std::vector<HWND> TopLevelWindows();

struct MessageBoxInfo {
    HWND hwnd;
    std::string caption;
    std::string text;
    UINT type; // MB_ button set and MB_ICON bits as passed
};
// Open message boxes, the innermost last.
std::vector<MessageBoxInfo> MessageBoxes();

struct MenuItemInfo {
    UINT id;
    std::string text;
    bool bGreyed;
    bool bSeparator;
    bool bPopup;
};
std::vector<MenuItemInfo> MenuItems(HMENU menu);

struct OpenMenuInfo {
    HMENU menu;
    HWND owner;
    UINT resourceId; // the menu resource the pop-up came from, 0 when built by hand
    std::vector<MenuItemInfo> items;
};
std::optional<OpenMenuInfo> OpenMenu();

struct TrayIconInfo {
    HWND hwnd;
    UINT id;
    UINT callbackMessage;
    HICON icon;
    std::string tip;
};
std::vector<TrayIconInfo> TrayIcons();

// The bitmap last blitted into a window (an owner-drawn button's face), or null.
HBITMAP ShownBitmap(HWND hwnd);
// The resource number of that bitmap, remembered when it was drawn.
UINT ShownBitmapResourceId(HWND hwnd);
// The resource number a bitmap, icon or menu was loaded from; 0 for others.
UINT BitmapResourceId(HBITMAP bitmap);
UINT IconResourceId(HICON icon);
UINT MenuResourceId(HMENU menu);

// The whole resource file (.bmp, .ico) behind a bitmap or an icon loaded from the program's
// resources; empty for the system's own icons (their resource numbers name them).
std::span<const std::uint8_t> BitmapBytes(HBITMAP bitmap);
std::span<const std::uint8_t> IconBytes(HICON icon);

struct ShellLaunchInfo {
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
    bool bStarted; // false when the file or folder was not there and nothing started
};
// Every ShellExecute the program made, in order, whether or not it started something.
std::vector<ShellLaunchInfo> ShellLaunches();
std::vector<std::string> DebugStrings();

} // namespace win32::driver
