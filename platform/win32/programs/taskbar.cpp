// The taskbar's side of the shell: what a person's press on the Start button, a task button
// or a notification-area icon does. The taskbar's windows run on the program's thread, as
// the other programs' windows do here, and take their presses from its message loop.
#include "platform/win32/programs/Taskbar.h"

#include "platform/machine/Machine.h"
#include "platform/win32/driver.h"
#include "platform/win32/programs/ShellWindows.h"
#include "platform/win32/user/Desktop.h"

#include <optional>
#include <vector>

namespace win32 {

namespace {

constexpr const char* kTaskbarClass = "Shell_TrayWnd";
constexpr const char* kStartClass = "Start";
constexpr const char* kTaskBandClass = "MSTaskSwWClass";
constexpr const char* kTrayClass = "TrayNotifyWnd";
constexpr int kStartId = 1;
constexpr int kTaskBandId = 2;
constexpr int kTrayId = 3;
constexpr DWORD kTaskbarExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
constexpr const char* kSystemDrive = "C:\\";

// What the notification area remembers between presses.
struct TrayState {
    bool bAfterDoubleClick = false; // the release of a double click's second press is no click
};

TrayState& Tray() {
    return machine::Current().Extension<TrayState>();
}

// The program's top-level windows, message boxes included: who hears of the session's end.
std::vector<HWND> ProgramTopLevelWindows() {
    auto& desk = Desktop::Current();
    std::vector<HWND> out;
    for (HWND hwnd : desk.Windows().TopLevel()) {
        const Window* w = desk.Windows().FindLive(hwnd);
        if (w != nullptr && !w->bOtherProcess) {
            out.push_back(hwnd);
        }
    }
    return out;
}

// Shut Down: every window of the program is asked whether the session may end, then told
// that it ends; the process ends with it, as Windows ends it after WM_ENDSESSION.
void EndSession() {
    auto& desk = Desktop::Current();
    desk.Record("shut down");
    const std::vector<HWND> windows = ProgramTopLevelWindows();
    for (HWND hwnd : windows) {
        if (IsWindow(hwnd) && SendMessageA(hwnd, WM_QUERYENDSESSION, 0, 0) == 0) {
            desk.Record("shut down refused by " + Quote(desk.Windows().Find(hwnd)->text));
            for (HWND told : windows) {
                if (IsWindow(told)) {
                    SendMessageA(told, WM_ENDSESSION, FALSE, 0);
                }
            }
            return;
        }
    }
    for (HWND hwnd : windows) {
        if (IsWindow(hwnd)) {
            SendMessageA(hwnd, WM_ENDSESSION, TRUE, 0);
        }
    }
    machine::Current().ExitProcess(0);
}

void TrackStartMenu(HWND taskbar) {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, driver::kStartMenuExplore, "&Explore C:\\");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, driver::kStartMenuShutDown, "Sh&ut Down...");
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_BOTTOMALIGN,
                       driver::kStartMenuPoint.x, driver::kStartMenuPoint.y, 0, taskbar, nullptr));
    DestroyMenu(menu);
    if (chosen == driver::kStartMenuExplore) {
        OpenFolderWindow(kSystemDrive);
    } else if (chosen == driver::kStartMenuShutDown) {
        EndSession();
    }
}

// A task button pressed: a minimised window comes back and is activated, the active window
// is minimised, any other is activated.
void PressTaskButton(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        return;
    }
    if (IsIconic(hwnd)) {
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        SetForegroundWindow(hwnd);
    } else if (GetActiveWindow() == hwnd) {
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else {
        SetForegroundWindow(hwnd);
    }
}

// Where a mouse message to a part of the taskbar happened, on the screen.
POINT ScreenPointOf(HWND hwnd, LPARAM lParam) {
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(hwnd, &p);
    return p;
}

bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

LRESULT StartProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        TrackStartMenu(GetParent(hwnd));
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT TaskBandProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    const POINT p = ScreenPointOf(hwnd, lParam);
    const auto tasks = driver::TaskbarWindows();
    const auto rects = CurrentTaskbarLayout().buttons;
    for (std::size_t i = 0; i < rects.size() && i < tasks.size(); ++i) {
        if (Inside(rects[i], p)) {
            PressTaskButton(tasks[i].hwnd);
            break;
        }
    }
    return 0;
}

// The icon's program hears of the press in its callback message, as driver::ClickTrayIcon
// tells it: a click on the release, a double click on the second press.
std::optional<driver::TrayAction> TrayActionOf(UINT message) {
    TrayState& state = Tray();
    switch (message) {
    case WM_LBUTTONDBLCLK:
        state.bAfterDoubleClick = true;
        return driver::TrayAction::DoubleClick;
    case WM_LBUTTONUP: {
        const bool afterDouble = state.bAfterDoubleClick;
        state.bAfterDoubleClick = false;
        return afterDouble ? std::nullopt : std::optional(driver::TrayAction::LeftClick);
    }
    case WM_RBUTTONUP:
        return driver::TrayAction::RightClick;
    default:
        return std::nullopt;
    }
}

LRESULT TrayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_LBUTTONUP && message != WM_LBUTTONDBLCLK && message != WM_RBUTTONUP) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    const POINT p = ScreenPointOf(hwnd, lParam);
    const auto icons = driver::TrayIcons();
    const auto rects = CurrentTaskbarLayout().icons;
    for (std::size_t i = 0; i < rects.size() && i < icons.size(); ++i) {
        if (Inside(rects[i], p)) {
            if (const auto action = TrayActionOf(message)) {
                driver::ClickTrayIcon(icons[i].hwnd, icons[i].id, *action);
            }
            break;
        }
    }
    return 0;
}

HWND AddPart(HWND taskbar, const char* className, WNDPROC proc, RECT screen, int id) {
    RegisterShellClass(className, proc, nullptr);
    const RECT bar = CurrentTaskbarLayout().bar;
    const RECT r{screen.left - bar.left, screen.top - bar.top, screen.right - bar.left,
                 screen.bottom - bar.top};
    return AddControl(taskbar, className, "", 0, r, id);
}

void MovePart(HWND taskbar, int id, RECT screen) {
    POINT origin{screen.left, screen.top};
    ScreenToClient(taskbar, &origin);
    SetWindowPos(GetDlgItem(taskbar, id), nullptr, origin.x, origin.y, screen.right - screen.left,
                 screen.bottom - screen.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

} // namespace

HWND FindTaskbarWindow() {
    auto& desk = Desktop::Current();
    for (HWND hwnd : desk.Windows().TopLevel()) {
        const Window* w = desk.Windows().FindLive(hwnd);
        if (w != nullptr && w->bShellChrome && w->className == kTaskbarClass) {
            return hwnd;
        }
    }
    return nullptr;
}

HWND TaskbarWindow() {
    if (HWND found = FindTaskbarWindow()) {
        return found;
    }
    auto& desk = Desktop::Current();
    const TaskbarLayout layout = CurrentTaskbarLayout();
    // Never in the transcript: the desktop's own furniture.
    desk.Shell().SetNextWindowIsMessageBox(true);
    HWND hwnd = MakeOtherProcessWindow(
        kTaskbarClass, DefWindowProcA, nullptr, "", WS_POPUP,
        POINT{layout.bar.left, layout.bar.top},
        SIZE{layout.bar.right - layout.bar.left, layout.bar.bottom - layout.bar.top},
        kTaskbarExStyle);
    desk.Shell().SetNextWindowIsMessageBox(false);
    if (Window* w = desk.Windows().FindLive(hwnd)) {
        w->bShellChrome = true;
        AddPart(hwnd, kStartClass, StartProc, layout.start, kStartId);
        AddPart(hwnd, kTaskBandClass, TaskBandProc, layout.tasks, kTaskBandId);
        AddPart(hwnd, kTrayClass, TrayProc, layout.tray, kTrayId);
    }
    return hwnd;
}

void ShowTaskbar() {
    HWND taskbar = TaskbarWindow();
    if (taskbar == nullptr || IsWindowVisible(taskbar)) {
        return;
    }
    ShowWindow(taskbar, SW_SHOWNA);
    // The front end draws it from its layout: nothing is left to paint.
    ValidateRect(taskbar, nullptr);
    for (HWND part = GetWindow(taskbar, GW_CHILD); part != nullptr;
         part = GetWindow(part, GW_HWNDNEXT)) {
        ValidateRect(part, nullptr);
    }
}

TaskbarLayout CurrentTaskbarLayout() {
    return LayOutTaskbarFor(driver::TaskbarWindows().size(), driver::TrayIcons().size());
}

void LayOutTaskbar() {
    HWND taskbar = FindTaskbarWindow();
    if (taskbar == nullptr) {
        return;
    }
    const TaskbarLayout layout = CurrentTaskbarLayout();
    MovePart(taskbar, kTaskBandId, layout.tasks);
    MovePart(taskbar, kTrayId, layout.tray);
}

} // namespace win32

namespace win32::driver {

void ShowTaskbar() {
    win32::ShowTaskbar();
}

TaskbarView Taskbar() {
    const auto tasks = TaskbarWindows();
    const auto icons = TrayIcons();
    const TaskbarLayout layout = LayOutTaskbarFor(tasks.size(), icons.size());
    TaskbarView view;
    view.bar = layout.bar;
    view.start = layout.start;
    view.divider = layout.divider;
    view.tray = layout.tray;
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        view.buttons.push_back(TaskButtonView{tasks[i], layout.buttons[i]});
    }
    for (std::size_t i = 0; i < layout.icons.size(); ++i) {
        view.icons.push_back(TrayIconView{icons[i], layout.icons[i]});
    }
    // The Start button stays down while its menu is open.
    const auto menu = OpenMenu();
    HWND taskbar = FindTaskbarWindow();
    view.bStartPressed = menu && taskbar != nullptr && menu->owner == taskbar;
    return view;
}

bool IsOtherProcessWindow(HWND hwnd) {
    return win32::IsOtherProcessWindow(hwnd);
}

} // namespace win32::driver
