// Messages: sending, posting, taking them from the queue, dispatching, the default window
// procedure, hooks and timers.
#include "platform/win32/user/Desktop.h"
#include "platform/win32/user/NonClient.h"

#include "platform/machine/Machine.h"
#include "platform/win32/kernel.h"

#include <algorithm>
#include <cstring>

using win32::Desktop;
using win32::Window;

namespace {

constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorInvalidHookHandle = 1404;
// Bit 29 of a key message's lParam is set while Alt is held down. F10 also arrives as
// WM_SYSKEYDOWN, but without this bit.
constexpr LPARAM kKeyContextAlt = LPARAM{1} << 29;

// The clock is cut to the 32 bits of MSG::time, so it wraps after 2^32 ms, about 49.7 days.
// Compare two such times by unsigned subtraction, not with a plain less-than.
DWORD NowTicks() {
    return static_cast<DWORD>(machine::Current().NowMs());
}

// The hooks get the caller's MSG itself, not a copy, so whatever they change is what the program
// then sees.
void CallGetMessageHooks(MSG* msg, UINT removeFlag) {
    win32::CallHookChain(WH_GETMESSAGE, HC_ACTION, removeFlag, reinterpret_cast<LPARAM>(msg));
}

// The size counts the terminating zero, so at most size - 1 characters are copied: "Hello" with a
// size of 4 gives "Hel" and returns 3. A size of 0 must leave early, because size - 1 would wrap
// to a huge count.
LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (out == nullptr || size == 0) {
        return 0;
    }
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

// Zero stands for "no character", and TranslateMessage posts nothing for it.
BYTE CharOfKey(WPARAM vk) {
    switch (vk) {
    case VK_RETURN:
        return '\r';
    case VK_ESCAPE:
        return 0x1B;
    case VK_TAB:
        return '\t';
    case VK_BACK:
        return 0x08;
    case VK_SPACE:
        return ' ';
    default:
        return 0;
    }
}

} // namespace

namespace win32 {

namespace {

// The hook running now, so that CallNextHookEx knows where the chain goes on.
LRESULT CallHook(Desktop& desk, Hook hook, int code, WPARAM wParam, LPARAM lParam) {
    // The hook arrives by value, so its procedure can still be called if the chain changes
    // meanwhile. BeginRunning and EndRunning must stay paired; the local Pop does the second on
    // each way out, an exception included.
    desk.Hooks().BeginRunning(hook.handle);
    struct Pop {
        Desktop& desk;
        ~Pop() { desk.Hooks().EndRunning(); }
    } pop{desk};
    return hook.proc(code, wParam, lParam);
}

} // namespace

// Only the first hook of the type is called here. The others run only if that hook passes the call
// on through CallNextHookEx, and its return value becomes the result of the whole chain.
LRESULT CallHookChain(int type, int code, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    const Hook* first = desk.Hooks().First(type);
    return first != nullptr ? CallHook(desk, *first, code, wParam, lParam) : 0;
}

LRESULT SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    // The hook sees a copy of the message. Changing it has no effect, since the window procedure
    // below is called with the original arguments, and the hook's result is dropped.
    CWPSTRUCT call{lParam, wParam, message, hwnd};
    CallHookChain(WH_CALLWNDPROC, HC_ACTION, TRUE, reinterpret_cast<LPARAM>(&call));
    // The hook may have destroyed the window, which would leave the earlier pointer stale, so the
    // handle is looked up afresh before its procedure is read.
    w = desk.Windows().Find(hwnd);
    if (w == nullptr || w->proc == nullptr) {
        return 0;
    }
    WNDPROC proc = w->proc;
    return proc(hwnd, message, wParam, lParam);
}

} // namespace win32

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    if (hwnd == HWND_BROADCAST) {
        // The list is a copy because the procedures called in the loop may create or destroy
        // windows. Each target is looked up again just before its turn, and one that has gone is
        // skipped. The separate results are lost: a broadcast returns 0.
        const std::vector<HWND> targets = desk.Windows().TopLevel();
        for (HWND target : targets) {
            if (desk.Windows().FindLive(target) != nullptr) {
                win32::SendToWindow(target, message, wParam, lParam);
            }
        }
        return 0;
    }
    // SendToWindow returns 0 for an unknown window without a word, so the last error has to be set
    // here.
    if (desk.Windows().Find(hwnd) == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    return win32::SendToWindow(hwnd, message, wParam, lParam);
}

// Each message is stamped with the time and cursor position of its posting, and these are what
// GetMessageTime and GetMessagePos report once it is taken. A null window is accepted and posts a
// message that belongs to no window.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    if (hwnd == HWND_BROADCAST) {
        for (HWND target : desk.Windows().TopLevel()) {
            desk.Queue().Post(
                MSG{target, message, wParam, lParam, NowTicks(), desk.Input().Cursor()});
        }
        return TRUE;
    }
    if (hwnd != nullptr && desk.Windows().FindLive(hwnd) == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
        return FALSE;
    }
    desk.Queue().Post(MSG{hwnd, message, wParam, lParam, NowTicks(), desk.Input().Cursor()});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    Desktop::Current().Queue().PostQuit(exitCode);
}

// Filters are honoured by PeekMessage only: GetMessage takes the next message of any kind,
// so a filtered wait can never block the thread for good.
BOOL GetMessageA(LPMSG msg, HWND, UINT, UINT) {
    // Menu tracking is cancelled once, before the wait begins. The loop then tries to fetch first
    // and waits only when there is nothing to take, so a message already queued is returned
    // without waiting.
    auto& desk = Desktop::Current();
    desk.Menus().CancelTracking();
    for (;;) {
        if (desk.Fetch(msg, nullptr, 0, 0, true)) {
            // The order matters: the hooks run first, so both NoteTaken and the WM_QUIT test work
            // on the message as the hooks left it.
            CallGetMessageHooks(msg, PM_REMOVE);
            desk.Queue().NoteTaken(*msg);
            return msg->message != WM_QUIT ? TRUE : FALSE;
        }
        desk.WaitForWork();
    }
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    auto& desk = Desktop::Current();
    // Only the PM_REMOVE bit is looked at; other bits in the flags are ignored.
    const bool remove = (removeMsg & PM_REMOVE) != 0;
    if (!desk.Fetch(msg, hwnd, filterMin, filterMax, remove)) {
        return FALSE;
    }
    // Hooks run for a mere look too, so they can meet the same message several times. Only a
    // removed message is noted as taken, which leaves GetMessageTime and GetMessagePos unchanged
    // by a look. WM_QUIT returns TRUE here, unlike in GetMessageA.
    CallGetMessageHooks(msg, remove ? PM_REMOVE : PM_NOREMOVE);
    if (remove) {
        desk.Queue().NoteTaken(*msg);
    }
    return TRUE;
}

BOOL WaitMessage() {
    Desktop::Current().WaitForWork();
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || msg->message != WM_KEYDOWN) {
        return FALSE;
    }
    BYTE ch = CharOfKey(msg->wParam);
    if (ch == 0) {
        return FALSE;
    }
    // WM_CHAR is posted rather than sent, so the program meets it in a later turn of its message
    // loop. It keeps the time and position of the key press instead of taking new ones.
    Desktop::Current().Queue().Post(MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt});
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    auto& desk = Desktop::Current();
    // For a timer set with a callback, lParam holds the procedure's address. It is called directly
    // and the window procedure never sees the message.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    Window* w = desk.Windows().Find(msg->hwnd);
    if (w == nullptr || w->proc == nullptr) {
        return 0;
    }
    WNDPROC proc = w->proc;
    LRESULT result = proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // The window is looked up again because its procedure may have destroyed it while painting.
    if (msg->message == WM_PAINT) {
        // A window that ignores its painting would otherwise get WM_PAINT for ever.
        if (Window* painted = desk.Windows().Find(msg->hwnd)) {
            painted->bNeedsPaint = false;
            painted->bNeedsErase = false;
        }
    }
    return result;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}

DWORD GetMessageTime() {
    return Desktop::Current().Queue().LastTaken().time;
}

DWORD GetMessagePos() {
    const POINT& pt = Desktop::Current().Queue().LastTaken().pt;
    // x goes into the low word and y into the high one: (10, 20) gives 0x0014000A. Each keeps only
    // 16 bits, so a caller must read them back as signed words to get negative coordinates right.
    return static_cast<DWORD>(MAKELONG(pt.x, pt.y));
}

short GetKeyState(int virtualKey) {
    const bool bDown = Desktop::Current().Input().IsKeyDown(static_cast<UINT>(virtualKey));
    // 0xFF80 is -128 as a short, so both a test for a negative value and one of the top bit see
    // the key as down. The lowest bit, the toggle state of keys such as Caps Lock, stays 0.
    return bDown ? static_cast<short>(0xFF80) : 0;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The name may be a resource number instead of a pointer. Such a value must not be read as
        // a string, so the text is then left as it is. Returning TRUE lets the creation go on.
        if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) {
            w->text = cs->lpszName;
        }
        return TRUE;
    }
    case WM_SETTEXT:
        w->text = lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "";
        return TRUE;
    case WM_GETTEXT:
        return CopyText(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
        // The window may be gone after this call, so w must not be used any more.
        DestroyWindow(hwnd);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE; // a window with nothing to save lets the session end
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // An empty BeginPaint and EndPaint pair marks the window as painted although nothing is
        // drawn.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
        return 1;
    case WM_WINDOWPOSCHANGED:
        // A window procedure that handles this message without passing it on here also goes
        // without the NotifyMoveAndSize call.
        if (lParam != 0) {
            win32::NotifyMoveAndSize(hwnd, *reinterpret_cast<const WINDOWPOS*>(lParam));
        }
        return 0;
    case WM_ACTIVATE:
        // The high word is non-zero for a minimised window, which gets no focus. Focus already on
        // the window or one of its children stays put, so activating a window does not take it
        // away from an edit field inside.
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0 && desk.Input().Focus() != hwnd &&
            !IsChild(hwnd, desk.Input().Focus())) {
            SetFocus(hwnd);
        }
        return 0;
    case WM_SETICON: {
        // The slot is a reference, so the assignment changes the window itself. The previous icon
        // is returned, and any kind other than ICON_BIG counts as the small one.
        HICON& slot = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
        HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->bigIcon : w->smallIcon);
    case WM_SYSCOMMAND:
        // The system keeps the low four bits of the command for itself.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // This goes through WM_CLOSE instead of destroying the window, so that its own
            // procedure can ask the user or refuse.
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        case SC_MOVE:
            win32::SystemMoveLoop(hwnd, lParam);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & kKeyContextAlt) != 0) {
            // Alt+F4 in a child closes the top window above it. The command is posted, so it runs
            // only after the handling of this key has returned.
            PostMessageA(desk.Windows().RootOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_NCHITTEST:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONUP:
        return win32::DefNonClientMessage(hwnd, message, wParam, lParam);
    case WM_DEVICECHANGE:
        return TRUE;
    default:
        return 0;
    }
}

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
    if (proc == nullptr ||
        (idHook != WH_CBT && idHook != WH_CALLWNDPROC && idHook != WH_GETMESSAGE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A hook of every thread lives in a library of its own, as Windows requires; the
    // program's one thread is the only other choice.
    if (threadId == 0 && module == nullptr) {
        SetLastError(ERROR_HOOK_NEEDS_HMOD);
        return nullptr;
    }
    auto& desk = Desktop::Current();
    // The module and thread are only checked above; what is installed is the handle, the type and
    // the procedure.
    HHOOK handle = win32::HandleFrom<HHOOK>(Desktop::NewHandleValue());
    desk.Hooks().Install(win32::Hook{handle, idHook, proc});
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    // Without a desktop there is nothing to remove, and the call fails without setting the last
    // error. KillTimer does the same.
    Desktop* desk = Desktop::CurrentOrNull();
    if (desk == nullptr) {
        return FALSE;
    }
    if (!desk->Hooks().Remove(hook)) {
        SetLastError(kErrorInvalidHookHandle);
        return FALSE;
    }
    return TRUE;
}

// The hook handle is not needed to find the next hook: it follows the one running now.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    const win32::Hook* next = desk.Hooks().After(hook);
    // The next hook runs nested inside the one that called, which can therefore act both before
    // and after it. At the end of the chain the result is 0.
    return next != nullptr ? win32::CallHook(desk, *next, code, wParam, lParam) : 0;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    auto& desk = Desktop::Current();
    if (hwnd != nullptr && desk.Windows().FindLive(hwnd) == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    // Short periods are raised to the system minimum, so a period of 0 does not make a timer that
    // is due all the time.
    const UINT period = std::max<UINT>(elapseMs, USER_TIMER_MINIMUM);
    id = desk.Timers().Set(hwnd, id, period, machine::Current().NowMs(), proc);
    // Zero means failure to the caller, so a timer whose id is 0 is reported as 1.
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    Desktop* desk = Desktop::CurrentOrNull();
    if (desk == nullptr) {
        return FALSE;
    }
    return desk->Timers().Kill(hwnd, id) ? TRUE : FALSE;
}
