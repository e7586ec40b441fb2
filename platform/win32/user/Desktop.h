// The window system of one machine: its windows, classes, message queue, timers, focus,
// menus, drawing objects, notification area and hooks. The user-interface calls of
// winuser.h, wingdi.h and shellapi.h work on the current machine's desktop.
//
// One program thread runs at a time: messages, input and timers share one queue. When the
// thread would block in GetMessage or WaitMessage, the desktop lets time pass up to a
// budget a driver granted, then calls the driver's idle handler (driver.h).
#pragma once

#include "platform/win32/driver.h"
#include "platform/win32/gdi/DrawingObjects.h"
#include "platform/win32/shell/ShellRecords.h"
#include "platform/win32/user/HookChain.h"
#include "platform/win32/user/InputState.h"
#include "platform/win32/user/MenuTable.h"
#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/TimerList.h"
#include "platform/win32/user/WindowTable.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winuser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace machine {
class Machine;
}

namespace win32 {

// Plug, unplug and media changes of the machine's disks become device broadcasts.
void ConnectPlugAndPlay(machine::Machine& m);

class Desktop {
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The desktop of the current machine; made on first use.
    static Desktop& Current();
    // Null when no machine is current (objects outliving their machine).
    static Desktop* CurrentOrNull();

    // Window, menu and drawing-object handles are never reused, across machines too.
    static std::uintptr_t NewHandleValue();

    WindowTable& Windows() { return m_windows; }
    WindowClasses& Classes() { return m_classes; }
    MessageQueue& Queue() { return m_queue; }
    TimerList& Timers() { return m_timers; }
    InputState& Input() { return m_input; }
    MenuTable& Menus() { return m_menus; }
    ShellRecords& Shell() { return m_shell; }
    HookChain& Hooks() { return m_hooks; }
    DrawingObjects& Objects() { return m_objects; }

    // Taking messages from the queue: whether one is ready, and the timers' next due time.
    bool HasWork() const;
    std::optional<std::uint64_t> NextTimerDue() const { return m_timers.NextDue(); }
    // Pumps nothing: takes the next message the thread would get, or false when none is
    // ready now (incoming sends are delivered on the way).
    bool Fetch(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove);
    // Blocks the way the thread waits for a message: lets budgeted time pass or asks the
    // idle handler, until there is work.
    void WaitForWork();
    // Moves the clock towards the time budget: to the next due timer or the budget's end.
    // False when there is no budget left.
    bool AdvanceTowardsBudget();

    void Record(const std::string& text);
    // The pointer position and key states that an input event leaves behind.
    void NoteInput(const InputEvent& event);

private:
    // Declared ahead of the windows, so destroyed after them: a control going with its
    // window may still reach the menus and drawing objects.
    InputState m_input;
    MenuTable m_menus;
    DrawingObjects m_objects;
    ShellRecords m_shell;
    HookChain m_hooks;
    WindowTable m_windows;
    WindowClasses m_classes;
    MessageQueue m_queue;
    TimerList m_timers;

    void DeliverIncoming();
    bool FetchInput(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove);
    bool FetchPaint(MSG* msg, HWND filter, UINT filterMin, UINT filterMax);
    bool FetchTimer(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove);
    bool TranslateInput(const InputEvent& event, MSG* msg);
    void RegisterSystemClasses();
};

// ---- Helpers shared by the user-interface calls -------------------------------------------

// The screen rectangle of a window and the screen position of its client area's corner.
RECT ScreenRectOf(const Window& window);
POINT ClientOriginOf(const Window& window);
// Frame widths around the client area for a style.
RECT NonClientInsets(DWORD style, DWORD exStyle);
// The work area: the screen above the taskbar.
RECT WorkArea();
// A window is shown when it and every ancestor have WS_VISIBLE.
bool IsShown(HWND hwnd);
// Marks a window (and, with allChildren, its descendants) for painting.
void InvalidateTree(HWND hwnd, bool erase, bool allChildren);
// The window under a screen point that takes mouse input: disabled children pass the input
// to their parent, plain statics are transparent.
HWND HitTest(POINT screen);
// Moves, sizes, stacks, shows or hides a window and tells it (SetWindowPos's work).
BOOL ApplyWindowPos(HWND hwnd, HWND insertAfter, const RECT& requested, UINT flags);
// What DefWindowProc makes of WM_WINDOWPOSCHANGED: WM_MOVE and WM_SIZE.
void NotifyMoveAndSize(HWND hwnd, const WINDOWPOS& pos);
// After the active window was hidden, minimised or destroyed: activates the next one.
void ActivateNextAfter(HWND leaving);
// Runs a dialog's modal loop until EndDialog or its destruction.
void RunModalLoop(HWND dialog);
// The end of a modal run, by EndDialog or by the dialog's destruction: enables the owner
// that the run disabled and returns it (null when the run disabled none).
HWND GiveBackModalOwner(HWND dialog);
// A modal dialog that was hidden before its end (one that opened another in its place)
// leaves no window active; the owner it gave back, on the screen, takes over.
void ActivateOwnerIfNoneActive(HWND owner);
// Quoted text for the transcript, in the scenario syntax.
std::string Quote(const std::string& text);
// A window that the transcript reports: a top-level (or reparented pop-up) window that is
// not a message box.
bool IsReported(const Window& window);
// Calls the newest hook of a type; it passes the call on with CallNextHookEx.
LRESULT CallHookChain(int type, int code, WPARAM wParam, LPARAM lParam);
// Sends to a window's procedure as SendMessage does, through the call hooks.
LRESULT SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registered procedures of the built-in classes.
LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A combo-box pick made by a person: drop down, choose, close up, notify.
void PickComboItem(HWND combo, int index);
// A window brought to the front from outside the screen: restored, then activated.
void ActivateFromOutside(HWND hwnd);
// A combo box's drop-down list: a pop-up window of the system's own class.
inline constexpr const char* kComboListClass = driver::kComboListClassName;
LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool IsComboList(const Window& w);
struct DroppedList {
    HWND combo = nullptr;
    int hot = -1; // the highlighted item
    int itemHeight = 0;
};
// The state of a drop-down list window; nullopt for other windows.
std::optional<DroppedList> DroppedListOf(HWND list);
// A built-in control tells its parent what happened to it: WM_COMMAND with the control's
// identifier and the notification code. A destroyed or parentless control tells no one.
void NotifyParent(HWND control, WORD code);
// The template's text of an icon or bitmap static: its resource number.
UINT ResourceNumberFromText(const std::string& text);

template <class T> T* ControlOf(HWND hwnd) {
    Window* w = Desktop::Current().Windows().Find(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    if (!w->control) {
        w->control = std::make_unique<T>();
    }
    return dynamic_cast<T*>(w->control.get());
}

template <class H> std::uintptr_t HandleValue(H handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}
template <class H> H HandleFrom(std::uintptr_t value) {
    return reinterpret_cast<H>(value);
}

} // namespace win32
