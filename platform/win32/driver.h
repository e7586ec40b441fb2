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

namespace win32 {

// The fixed screen of the simulated PC and the metrics of its window frames and menus.
struct ScreenMetrics {
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    static constexpr int kTaskbarHeight = 30;
    static constexpr int kCaption = 18;
    static constexpr int kDialogFrame = 3;
    static constexpr int kSizingFrame = 4;
    static constexpr int kBorder = 1;
    static constexpr int kClientEdge = 2;
    static constexpr int kIcon = 32;
    static constexpr int kSmallIcon = 16;
    static constexpr int kMinimizedWidth = 160;
    static constexpr int kMinimizedHeight = 24;
    static constexpr int kMinimizedPos = -32000;
    // Where the notification area's icons sit, for the pointer of a tray click.
    static constexpr POINT kTrayPoint{990, 753};
    // Caption bar buttons.
    static constexpr int kCaptionButtonWidth = 16;
    static constexpr int kCaptionButtonHeight = 14;
    static constexpr int kCaptionButtonInset = 2;
    // Pop-up menus.
    static constexpr int kMenuItemHeight = 17;
    static constexpr int kMenuSeparatorHeight = 9;
    static constexpr int kMenuTextLeft = 20;
    static constexpr int kMenuTextRight = 20;
    static constexpr int kMenuAcceleratorGap = 16;
    static constexpr int kMenuFrame = 3;
    // The widest character of the menu font, for sizing menus before they are drawn.
    static constexpr int kMenuCharWidth = 7;
    // Drop-down lists.
    static constexpr int kComboFieldHeight = 21;
    static constexpr int kComboItemHeight = 14;
    static constexpr int kComboMaxVisibleItems = 8;
};

} // namespace win32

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
// Pointer to a screen point, left button pressed and released there.
void Click(POINT screen);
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
// The person brought a top-level window to the front from outside the screen (the host's
// window manager): a minimised one is restored, and it becomes the active window as a press
// on it would make it (the owner of a modal window activates the modal one).
void Activate(HWND hwnd);
// Choose an item of the open pop-up menu, or close it. False, with the reason, when no
// menu is open or the item is missing, greyed or disabled.
bool ChooseMenuItem(UINT id, std::string* why = nullptr);
bool DismissMenu(std::string* why = nullptr);
// Choose an item of a window's system menu (SC_CLOSE, SC_MINIMIZE, or one the program
// appended). False, with the reason, when the window has no such enabled item.
bool SystemCommand(HWND hwnd, UINT command, std::string* why = nullptr);

// ---- What is on the screen, for painting it -------------------------------------------------

// The parts of a caption bar on the screen; empty rectangles for parts the window lacks.
struct CaptionParts {
    RECT bar{};
    RECT icon{};
    RECT minimize{};
    RECT maximize{};
    RECT close{};
    bool bMinMax = false; // minimize and maximize buttons are drawn (one may be greyed)
};

// One window as it shows: everything a front end needs to paint it, read without running
// any procedure of the program.
struct ScreenWindow {
    HWND hwnd = nullptr;
    std::string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text; // for a drop-down list combo, the selected item
    RECT rect{};      // on the screen
    RECT client{};    // the client area on the screen
    bool bActive = false;
    bool bFocus = false;
    // Top-level windows: the caption, its icon and the caption button held down (an HT
    // code such as HTCLOSE, 0 for none).
    CaptionParts caption;
    HICON captionIcon = nullptr;
    UINT pressedPart = 0;
    // The class or window background: a system colour brush (COLOR_ + 1) or a solid brush.
    HBRUSH background = nullptr;
    std::optional<COLORREF> backgroundColor; // set for a solid brush the program made
    // Images: the bitmap last blitted into the window or the icon drawn, and a static's image.
    HBITMAP shownBitmap = nullptr;
    UINT shownBitmapId = 0;
    HICON shownIcon = nullptr;
    HICON staticIcon = nullptr;
    HBITMAP staticBitmap = nullptr;
    // Buttons: BM_GETSTATE. Edits: password character and selection.
    UINT buttonState = 0;
    char passwordChar = 0;
    DWORD selStart = 0;
    DWORD selEnd = 0;
    // Combo boxes and their drop-down lists: the items, the selection, and for a list the
    // highlighted item and the height of one item.
    std::vector<std::string> items;
    int selection = -1;
    int hot = -1;
    int itemHeight = 0;
    bool bDropped = false;
    std::vector<ScreenWindow> children; // topmost first
};

// The class of a combo box's drop-down list, a pop-up window shown while the list is down.
inline constexpr const char* kComboListClassName = "ComboLBox";

// The visible top-level windows that are not minimised, topmost first, with their shown
// descendants.
std::vector<ScreenWindow> ScreenWindows();
// The windows the taskbar shows a button for (visible, minimised or not, with a caption,
// neither tool windows nor owned ones), in the order they were made.
struct TaskInfo {
    HWND hwnd = nullptr;
    std::string text;
    HICON icon = nullptr;
    bool bActive = false;
};
std::vector<TaskInfo> TaskbarWindows();
// The window with the keyboard focus and its class name (empty for none).
HWND FocusWindow();
std::string ClassNameOf(HWND hwnd);

// ---- Other programs and the system ---------------------------------------------------------

// A message sent from another program (the PC-lock tool, a command from outside): it is
// delivered as a sent message when the program's thread next looks for messages.
void SendFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The program's process has ended: its windows, timers, queued messages, hooks, classes and
// notification-area icons go, with no message to any of them, and the keys and mouse
// buttons it held are released. The transcript records the windows and icons that went.
void EndProcess();

// Whether a window belongs to another program on the PC (the shell's folder and browser
// windows, the companion tools) rather than to the program the driver runs.
bool IsOtherProcessWindow(HWND hwnd);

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
    HMENU menu = nullptr;
    HWND owner = nullptr;
    UINT resourceId = 0; // the menu resource the pop-up came from, 0 when built by hand
    std::vector<MenuItemInfo> items;
    bool bSystem = false; // a window's system menu
    RECT rect{};          // where the menu sits on the screen, frame included
    std::vector<RECT> itemRects;
    int hot = -1; // the highlighted item, -1 for none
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

// ---- The taskbar ---------------------------------------------------------------------------

// The shell's taskbar along the bottom of the screen is a window like the others: a press
// where it shows reaches it through the window layer's hit-testing (MouseButton). The Start
// button opens its menu; a task button restores and activates a minimised window, minimises
// the active one and activates any other; a notification-area icon tells its program, as
// ClickTrayIcon does (a click on the release, a double click on the second press). The
// taskbar never takes the activation.
//
// A desktop that shows the taskbar puts it on the screen before the program starts; without
// it (a headless run) nothing on the screen answers there.
void ShowTaskbar();

// What the taskbar shows, and where, for a front end to paint it.
struct TaskButtonView {
    TaskInfo task;
    RECT rect{};
};
struct TrayIconView {
    TrayIconInfo icon;
    RECT rect{};
};
struct TaskbarView {
    RECT bar{};
    RECT start{};
    bool bStartPressed = false;          // while the Start button's menu is open
    RECT divider{};                      // the etched line between the Start and the task buttons
    std::vector<TaskButtonView> buttons; // TaskbarWindows that fit, in that order
    RECT tray{};                         // the notification area's frame
    std::vector<TrayIconView> icons;     // TrayIcons, in that order
};
TaskbarView Taskbar();

// The Start menu's items: a folder window on drive C:, and shutting the PC down (every
// window of the program is asked with WM_QUERYENDSESSION, then told with WM_ENDSESSION, and
// the process ends).
inline constexpr UINT kStartMenuExplore = 1;
inline constexpr UINT kStartMenuShutDown = 2;
// Where the Start button's menu opens: its lower left corner.
inline constexpr POINT kStartMenuPoint{2, ScreenMetrics::kHeight - ScreenMetrics::kTaskbarHeight};

} // namespace win32::driver
