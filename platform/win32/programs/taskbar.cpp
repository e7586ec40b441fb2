// The taskbar's side of the shell: what a person's press on a task button or on the Start
// button does. A hidden window of the shell carries it out when the program's thread next
// takes its messages, as the shell's own thread would: drivers only post to it.
#include "platform/machine/Machine.h"
#include "platform/win32/driver.h"
#include "platform/win32/programs/ShellWindows.h"
#include "platform/win32/user/Desktop.h"

#include <vector>

namespace win32 {

namespace {

constexpr const char* kTaskbarClass = "Shell_TrayWnd";
constexpr UINT kMsgStartMenu = WM_USER + 1;
constexpr UINT kMsgTaskButton = WM_USER + 2;
constexpr const char* kSystemDrive = "C:\\";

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

LRESULT TaskbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kMsgStartMenu:
        TrackStartMenu(hwnd);
        return 0;
    case kMsgTaskButton:
        PressTaskButton(reinterpret_cast<HWND>(wParam));
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// The shell's hidden taskbar window, made when first needed.
HWND TaskbarWindow() {
    auto& desk = Desktop::Current();
    for (HWND hwnd : desk.Windows().TopLevel()) {
        const Window* w = desk.Windows().FindLive(hwnd);
        if (w != nullptr && w->bOtherProcess && w->className == kTaskbarClass) {
            return hwnd;
        }
    }
    // Never shown, so never in the transcript either.
    desk.Shell().SetNextWindowIsMessageBox(true);
    HWND hwnd = MakeOtherProcessWindow(kTaskbarClass, TaskbarProc, nullptr, "", WS_POPUP,
                                       POINT{0, 0}, SIZE{0, 0});
    desk.Shell().SetNextWindowIsMessageBox(false);
    return hwnd;
}

} // namespace

} // namespace win32

namespace win32::driver {

void ClickTaskButton(HWND hwnd) {
    if (HWND taskbar = TaskbarWindow()) {
        PostMessageA(taskbar, kMsgTaskButton, reinterpret_cast<WPARAM>(hwnd), 0);
    }
}

void OpenStartMenu() {
    if (HWND taskbar = TaskbarWindow()) {
        PostMessageA(taskbar, kMsgStartMenu, 0, 0);
    }
}

bool IsOtherProcessWindow(HWND hwnd) {
    return win32::IsOtherProcessWindow(hwnd);
}

} // namespace win32::driver
