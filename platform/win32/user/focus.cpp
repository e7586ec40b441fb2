// The keyboard focus and the active window. There is one thread, so the active window is
// also the foreground window.
#include "platform/win32/user/Desktop.h"

#include <algorithm>

using win32::Desktop;
using win32::Window;

namespace {

// A child inside a disabled parent cannot take the focus even if its own style is enabled, so the
// whole parent chain is checked. An unknown window gives false; SetFocus tests for that
// separately.
bool DisabledOnTheWay(Desktop& desk, HWND hwnd) {
    for (Window* w = desk.Windows().FindLive(hwnd); w != nullptr;
         w = desk.Windows().FindLive(w->parent)) {
        if ((w->style & WS_DISABLED) != 0) {
            return true;
        }
    }
    return false;
}

// Builds the wParam of WM_ACTIVATE: the state in the low word, and 1 in the high word for a
// minimized window. WA_INACTIVE for a minimized window gives 0x00010000.
WPARAM ActivateParam(Desktop& desk, WORD state, HWND hwnd) {
    Window* w = desk.Windows().FindLive(hwnd);
    const bool minimized = w != nullptr && (w->style & WS_MINIMIZE) != 0;
    return MAKEWPARAM(state, minimized ? 1 : 0);
}

// A window that a modal run disabled hands the activation on to the window it is waiting
// for: the shown window it owns (the dialog or message box), and so on down.
HWND ModalWindowOf(Desktop& desk, HWND hwnd) {
    // The number of top-level windows bounds the steps, so owners that form a ring cannot loop for
    // ever. If a disabled main window owns a disabled dialog that owns a message box, two steps
    // lead to the message box. A disabled window with no shown window of its own is returned as it
    // is.
    for (std::size_t steps = desk.Windows().TopLevel().size(); steps > 0; --steps) {
        Window* w = desk.Windows().FindLive(hwnd);
        if (w == nullptr || (w->style & WS_DISABLED) == 0) {
            break;
        }
        auto owned = std::find_if(
            desk.Windows().TopLevel().begin(), desk.Windows().TopLevel().end(), [&](HWND h) {
                Window* o = desk.Windows().FindLive(h);
                return o != nullptr && o->owner == hwnd && (o->style & WS_VISIBLE) != 0;
            });
        if (owned == desk.Windows().TopLevel().end()) {
            break;
        }
        hwnd = *owned;
    }
    return hwnd;
}

} // namespace

namespace win32 {

// Picks a successor when the active window goes away, in this order: its owner, the first fitting
// window of the same program, then, if the leaving window was another program's, any fitting
// window. With no successor, nothing stays active and the focus is cleared. For a window that is
// not active it does nothing.
void ActivateNextAfter(HWND leaving) {
    auto& desk = Desktop::Current();
    if (desk.Input().Active() != leaving) {
        return;
    }
    auto candidate = [&](HWND hwnd) {
        Window* w = desk.Windows().FindLive(hwnd);
        // The masked comparison demands visible and neither disabled nor minimized in one test.
        // Windows owned by the leaving one are passed over.
        return hwnd != leaving && w != nullptr && w->owner != leaving &&
               (w->style & (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE)) == WS_VISIBLE &&
               (w->exStyle & WS_EX_NOACTIVATE) == 0;
    };
    // The next window of the same program: a window another program opened meanwhile never
    // takes the activation from the program (its modal runs give it back to their owners).
    // When another program's window goes, the program's windows may take over.
    const Window* gone = desk.Windows().Find(leaving);
    const bool otherProcess = gone != nullptr && gone->bOtherProcess;
    auto sameProgram = [&](HWND hwnd) {
        const Window* w = desk.Windows().FindLive(hwnd);
        // The candidate test must come first: it proves that w is not null before w is read.
        return candidate(hwnd) && w->bOtherProcess == otherProcess;
    };
    const auto& topLevel = desk.Windows().TopLevel();
    HWND next = nullptr;
    if (gone != nullptr && candidate(gone->owner)) {
        next = gone->owner;
    } else if (auto it = std::find_if(topLevel.begin(), topLevel.end(), sameProgram);
               it != topLevel.end()) {
        next = *it;
    } else if (auto any = std::find_if(topLevel.begin(), topLevel.end(), candidate);
               otherProcess && any != topLevel.end()) {
        next = *any;
    }
    if (next != nullptr) {
        SetActiveWindow(next);
        return;
    }
    // The state changes before the message goes out, so a handler that asks for the active window
    // already gets null.
    desk.Input().Activate(nullptr);
    if (desk.Windows().Find(leaving) != nullptr) {
        SendToWindow(leaving, WM_ACTIVATE, ActivateParam(desk, WA_INACTIVE, leaving), 0);
    }
    SetFocus(nullptr);
}

} // namespace win32

// Accepts a child too and activates its top-level window, or the modal window that one waits for.
// Returns the window that was active before; null means either that there was none or that the
// target is not live.
HWND SetActiveWindow(HWND hwnd) {
    auto& desk = Desktop::Current();
    HWND old = desk.Input().Active();
    if (hwnd != nullptr) {
        hwnd = ModalWindowOf(desk, desk.Windows().RootOf(hwnd));
        if (desk.Windows().FindLive(hwnd) == nullptr) {
            return nullptr;
        }
    }
    // Nothing changes hands, so no WM_ACTIVATE is sent and the window is not raised.
    if (hwnd == old) {
        return old;
    }
    // Another window taking over ends an open pop-up menu.
    if (const win32::MenuTracking* t = desk.Menus().Tracked(); t != nullptr && t->owner != hwnd) {
        desk.Menus().CancelTracking();
    }
    // Recorded before either message is sent, so the handlers see the new active window and a
    // nested activation starts from the right state.
    desk.Input().Activate(hwnd);
    if (Window* w = desk.Windows().FindLive(hwnd);
        w != nullptr && !desk.Windows().IsTopOfItsBand(hwnd)) {
        desk.Windows().BringToTop(hwnd);
    }
    // The old window hears first that it lost the activation. It is looked up again because the
    // steps above may have ended it.
    if (old != nullptr && desk.Windows().Find(old) != nullptr) {
        win32::SendToWindow(old, WM_ACTIVATE, ActivateParam(desk, WA_INACTIVE, old),
                            reinterpret_cast<LPARAM>(hwnd));
    }
    if (hwnd == nullptr) {
        SetFocus(nullptr);
        return old;
    }
    // The old window's handler may have activated a third window or destroyed this one. In that
    // case the WA_ACTIVE message would be false and is left out.
    if (desk.Input().Active() == hwnd && desk.Windows().FindLive(hwnd) != nullptr) {
        win32::SendToWindow(hwnd, WM_ACTIVATE, ActivateParam(desk, WA_ACTIVE, hwnd),
                            reinterpret_cast<LPARAM>(old));
    }
    return old;
}

HWND GetActiveWindow() {
    return Desktop::Current().Input().Active();
}

// TRUE means that the window was live when the call began; the activation itself may land on its
// modal dialog.
BOOL SetForegroundWindow(HWND hwnd) {
    auto& desk = Desktop::Current();
    if (desk.Windows().FindLive(hwnd) == nullptr) {
        return FALSE;
    }
    SetActiveWindow(hwnd);
    return TRUE;
}

namespace win32 {

void ActivateFromOutside(HWND hwnd) {
    auto& desk = Desktop::Current();
    if (desk.Windows().FindLive(hwnd) == nullptr) {
        return;
    }
    if (IsIconic(hwnd)) {
        // Restored before the activation, through WM_SYSCOMMAND, so the window procedure sees it
        // like a choice from the system menu. The handler may destroy the window, and
        // SetForegroundWindow checks for that again.
        SendToWindow(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    SetForegroundWindow(hwnd);
}

} // namespace win32

HWND GetForegroundWindow() {
    return Desktop::Current().Input().Active();
}

// Moves the focus and, where needed, the activation first. Returns the window that had the focus,
// or null if the target is gone or disabled.
HWND SetFocus(HWND hwnd) {
    auto& desk = Desktop::Current();
    HWND old = desk.Input().Focus();
    if (hwnd == nullptr) {
        // The focus is taken away before WM_KILLFOCUS is sent, so the handler finds it already
        // cleared.
        desk.Input().TakeFocus();
        if (old != nullptr && desk.Windows().Find(old) != nullptr) {
            win32::SendToWindow(old, WM_KILLFOCUS, 0, 0);
        }
        return old;
    }
    if (desk.Windows().FindLive(hwnd) == nullptr || DisabledOnTheWay(desk, hwnd)) {
        return nullptr;
    }
    if (hwnd == old) {
        return old;
    }
    HWND root = desk.Windows().RootOf(hwnd);
    if (root != desk.Input().Active()) {
        // The focus belongs inside the active window. Activation sends messages, so the target may
        // be gone afterwards, or a handler may already have given it the focus; both are tested
        // below.
        SetActiveWindow(root);
        if (desk.Windows().FindLive(hwnd) == nullptr) {
            return nullptr;
        }
        if (desk.Input().Focus() == hwnd) {
            return old;
        }
    }
    // The previous holder is read afresh here, as it can differ from `old` once the activation has
    // moved the focus.
    HWND previous = desk.Input().SetFocus(hwnd);
    if (previous != nullptr && desk.Windows().Find(previous) != nullptr) {
        win32::SendToWindow(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    // If the loser's handler moved the focus on, or destroyed this window, WM_SETFOCUS would come
    // too late and is skipped.
    if (desk.Input().Focus() == hwnd && desk.Windows().FindLive(hwnd) != nullptr) {
        win32::SendToWindow(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND GetFocus() {
    return Desktop::Current().Input().Focus();
}
