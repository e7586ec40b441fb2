// The desktop's queue: which message the thread gets next, and how it waits.
//
// The order is the one Windows keeps: messages sent from outside the thread are delivered
// first, then posted messages, then input, then WM_QUIT, then painting, then timers.
#include "platform/win32/user/Desktop.h"

#include "platform/win32/user/NonClient.h"

#include "platform/machine/Machine.h"
#include "platform/win32/driver.h"

#include <algorithm>
#include <limits>

namespace win32 {

namespace {

// Parts of a keystroke message's lParam, combined in TranslateInput. Letting go of a plain key
// gives 1 | bit 30 | bit 31 = 0xC0000001; pressing one with Alt held gives 0x20000001.
constexpr LPARAM kKeyRepeatOne = 1;
constexpr LPARAM kKeyContextAlt = LPARAM{1} << 29;
constexpr LPARAM kKeyPreviousDown = LPARAM{1} << 30;
constexpr LPARAM kKeyTransitionUp = LPARAM{1} << 31;

std::uint64_t Now() {
    return machine::Current().NowMs();
}

// Searches depth first, a window before its children, and sets found only when it returns true. A
// hidden window ends the search of its whole branch, so a child marked for painting under it waits
// and keeps its mark.
bool PaintPending(Desktop& desk, HWND hwnd, HWND* found) {
    Window* w = desk.Windows().Find(hwnd);
    if (w == nullptr || (w->style & WS_VISIBLE) == 0) {
        return false;
    }
    if (w->bNeedsPaint) {
        *found = hwnd;
        return true;
    }
    const std::vector<HWND> children = w->children;
    for (HWND child : children) {
        if (PaintPending(desk, child, found)) {
            return true;
        }
    }
    return false;
}

HWND FirstWindowToPaint(Desktop& desk) {
    const std::vector<HWND> top = desk.Windows().TopLevel();
    for (HWND hwnd : top) {
        HWND found = nullptr;
        if (PaintPending(desk, hwnd, &found)) {
            return found;
        }
    }
    return nullptr;
}

// NoteInput must have run for the event first: a left press then carries MK_LBUTTON itself, and
// its release no longer does.
WPARAM MouseKeyFlags(const InputState& input) {
    WPARAM flags = 0;
    if (input.IsKeyDown(VK_LBUTTON)) {
        flags |= MK_LBUTTON;
    }
    if (input.IsKeyDown(VK_RBUTTON)) {
        flags |= MK_RBUTTON;
    }
    if (input.IsKeyDown(VK_SHIFT)) {
        flags |= MK_SHIFT;
    }
    if (input.IsKeyDown(VK_CONTROL)) {
        flags |= MK_CONTROL;
    }
    return flags;
}

UINT ButtonKey(UINT message) {
    return message == WM_RBUTTONDOWN || message == WM_RBUTTONUP ? VK_RBUTTON : VK_LBUTTON;
}

bool IsButtonDown(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK;
}

} // namespace

// Looks without taking anything, in the sources that Fetch draws on. Queued input counts before it
// is translated, so true does not promise that Fetch returns a message: the event may turn out to
// make none. A timer counts from the very millisecond it is due.
bool Desktop::HasWork() const {
    auto& self = const_cast<Desktop&>(*this);
    if (m_queue.HasMessages()) {
        return true;
    }
    if (FirstWindowToPaint(self) != nullptr) {
        return true;
    }
    auto next = NextTimerDue();
    return next && *next <= Now();
}

bool Desktop::Fetch(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    DeliverIncoming();
    if (m_queue.TakePosted(msg, filter, filterMin, filterMax, remove)) {
        return true;
    }
    if (FetchInput(msg, filter, filterMin, filterMax, remove)) {
        return true;
    }
    // Quitting is a flag rather than a queued message, so posted messages and input that pass the
    // filter come out first. Its message has no window, so a window filter holds it back, and a
    // message range must include WM_QUIT. A look without remove leaves the flag set.
    if (m_queue.QuitPosted()) {
        MSG quit{nullptr, WM_QUIT, static_cast<WPARAM>(m_queue.QuitCode()), 0, 0, m_input.Cursor()};
        if (MessageMatches(quit, filter, filterMin, filterMax)) {
            *msg = quit;
            if (remove) {
                m_queue.TakeQuit();
            }
            return true;
        }
    }
    // No remove flag is passed: the message is made up from the window's bNeedsPaint mark, which
    // fetching leaves alone, so WM_PAINT comes again until something clears the mark.
    if (FetchPaint(msg, filter, filterMin, filterMax)) {
        return true;
    }
    return FetchTimer(msg, filter, filterMin, filterMax, remove);
}

void Desktop::DeliverIncoming() {
    while (auto incoming = m_queue.TakeIncoming()) {
        const IncomingSend& send = *incoming;
        // A payload is passed by address. The buffer belongs to incoming and dies at the end of
        // this pass, so a receiver must copy what it wants to keep.
        const LPARAM lParam =
            send.data.empty() ? send.lParam : reinterpret_cast<LPARAM>(send.data.data());
        // No target means every top-level window. The list is a copy and each handle is checked
        // again before its send, because an earlier receiver may have destroyed windows further
        // on.
        const std::vector<HWND> targets =
            send.target != nullptr ? std::vector<HWND>{send.target} : m_windows.TopLevel();
        for (HWND hwnd : targets) {
            if (m_windows.FindLive(hwnd) != nullptr) {
                SendToWindow(hwnd, send.message, send.wParam, lParam);
            }
        }
    }
}

// Translating uses the event up and has effects of its own (key states, activation), so it must
// happen once per event. A message that is only looked at, or that the filter rejects, is
// therefore stored in translated form among the posted ones instead of returning to the input
// queue.
bool Desktop::FetchInput(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    // An open pop-up menu takes all input itself (TrackPopupMenu).
    if (m_menus.IsOpen()) {
        return false;
    }
    while (auto event = m_queue.TakeInput()) {
        MSG translated{};
        if (!TranslateInput(*event, &translated)) {
            continue;
        }
        if (!remove || !MessageMatches(translated, filter, filterMin, filterMax)) {
            // Keep it for a later look, ahead of anything posted since.
            m_queue.PutBack(translated);
            return m_queue.TakePosted(msg, filter, filterMin, filterMax, remove);
        }
        *msg = translated;
        return true;
    }
    return false;
}

void Desktop::NoteInput(const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::Kind::MouseMove:
        m_input.MoveCursor(event.pt);
        break;
    case InputEvent::Kind::MouseButton:
        m_input.MoveCursor(event.pt);
        m_input.SetKeyDown(ButtonKey(event.message), event.bDown);
        break;
    case InputEvent::Kind::Key:
        m_input.SetKeyDown(event.vk, event.bDown);
        break;
    default:
        break;
    }
}

bool Desktop::TranslateInput(const InputEvent& event, MSG* msg) {
    *msg = MSG{};
    msg->time = static_cast<DWORD>(Now());
    switch (event.kind) {
    case InputEvent::Kind::MouseMove:
    case InputEvent::Kind::MouseButton: {
        // Comes before the target is sought, so the pointer and buttons are up to date for the
        // procedures called below and for MouseKeyFlags, and stay so even if the event is dropped
        // afterwards.
        NoteInput(event);
        UINT message = event.kind == InputEvent::Kind::MouseMove ? WM_MOUSEMOVE : event.message;
        // The capture is read once: its holder gets the event wherever the pointer is, without the
        // disabled check, the activation or the hit test.
        const bool captured = m_input.Capture() != nullptr;
        HWND target = captured ? m_input.Capture() : HitTest(event.pt);
        if (target == nullptr) {
            return false;
        }
        HWND root = m_windows.RootOf(target);
        Window* rootWindow = m_windows.Find(root);
        if (!captured && rootWindow != nullptr && (rootWindow->style & WS_DISABLED) != 0) {
            return false; // a disabled window (the owner of a modal one) takes no mouse input
        }
        // A window holding the capture (a dropped list) keeps the active window as it is, and
        // a press on one that never takes the activation (the taskbar) leaves it too.
        if (IsButtonDown(message) && root != m_input.Active() && !captured &&
            (rootWindow == nullptr || (rootWindow->exStyle & WS_EX_NOACTIVATE) == 0)) {
            SetActiveWindow(root);
            // Activation runs window procedures, which may destroy the target; the same check
            // follows the hit-test send below.
            if (m_windows.FindLive(target) == nullptr) {
                return false;
            }
        }
        if (!captured) {
            const LRESULT hit =
                SendToWindow(target, WM_NCHITTEST, 0, MAKELPARAM(event.pt.x, event.pt.y));
            if (m_windows.FindLive(target) == nullptr) {
                return false;
            }
            if (IsNonClientHit(hit)) {
                // The frame and caption take their own messages, double clicks included.
                msg->hwnd = target;
                msg->message = NonClientMessageOf(message);
                msg->wParam = static_cast<WPARAM>(hit);
                msg->lParam = MAKELPARAM(event.pt.x, event.pt.y);
                msg->pt = event.pt;
                return true;
            }
        }
        // The second press of a double click is a plain press to a class that did not ask
        // for double clicks.
        if (message == WM_LBUTTONDBLCLK) {
            const Window* hit = m_windows.FindLive(target);
            message = hit != nullptr && (hit->classStyle & CS_DBLCLKS) != 0 ? WM_LBUTTONDBLCLK
                                                                            : WM_LBUTTONDOWN;
        }
        POINT client = event.pt;
        // With the capture held the point can lie outside the client area: a client origin of
        // (100, 50) and a pointer at (130, 45) give (30, -5).
        ScreenToClient(target, &client);
        msg->hwnd = target;
        msg->message = message;
        msg->wParam = MouseKeyFlags(m_input);
        msg->lParam = MAKELPARAM(client.x, client.y);
        msg->pt = event.pt;
        return true;
    }
    case InputEvent::Kind::Key: {
        NoteInput(event);
        HWND target = m_input.Focus() != nullptr ? m_input.Focus() : m_input.Active();
        if (target == nullptr) {
            return false;
        }
        // NoteInput has already cleared the Alt state when Alt itself is released, so the key is
        // compared too; without that its release would become a WM_KEYUP. F10 is a system key as
        // well but does not set the Alt bit.
        const bool alt = m_input.IsKeyDown(VK_MENU) || event.vk == VK_MENU;
        const bool system = alt || event.vk == VK_F10;
        msg->hwnd = target;
        msg->message =
            event.bDown ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        msg->wParam = event.vk;
        msg->lParam = kKeyRepeatOne | (alt ? kKeyContextAlt : 0) |
                      (event.bDown ? 0 : (kKeyPreviousDown | kKeyTransitionUp));
        msg->pt = m_input.Cursor();
        return true;
    }
    case InputEvent::Kind::Char: {
        HWND target = m_input.Focus() != nullptr ? m_input.Focus() : m_input.Active();
        if (target == nullptr) {
            return false;
        }
        msg->hwnd = target;
        msg->message = m_input.IsKeyDown(VK_MENU) ? WM_SYSCHAR : WM_CHAR;
        msg->wParam = event.ch;
        msg->lParam = kKeyRepeatOne;
        msg->pt = m_input.Cursor();
        return true;
    }
    case InputEvent::Kind::Tray: {
        m_input.MoveCursor(ScreenMetrics::kTrayPoint);
        const TrayIcon* icon = m_shell.FindTrayIcon(event.hwnd, event.id);
        if (icon == nullptr) {
            return false;
        }
        if ((icon->flags & 0x1) == 0 || m_windows.FindLive(icon->hwnd) == nullptr) {
            return false; // no callback message was asked for
        }
        msg->hwnd = icon->hwnd;
        msg->message = icon->callbackMessage;
        msg->wParam = icon->id;
        msg->lParam = static_cast<LPARAM>(event.message);
        msg->pt = m_input.Cursor();
        return true;
    }
    case InputEvent::Kind::ComboPick:
        // Carried out at once instead of becoming a message; false lets FetchInput go on with the
        // next event.
        PickComboItem(event.hwnd, event.index);
        return false;
    case InputEvent::Kind::Activate:
        ActivateFromOutside(event.hwnd);
        return false;
    case InputEvent::Kind::MenuChoose:
    case InputEvent::Kind::MenuDismiss:
        return false; // no menu is open any more
    }
    return false;
}

bool Desktop::FetchPaint(MSG* msg, HWND filter, UINT filterMin, UINT filterMax) {
    HWND hwnd = FirstWindowToPaint(*this);
    if (hwnd == nullptr) {
        return false;
    }
    MSG paint{hwnd, WM_PAINT, 0, 0, static_cast<DWORD>(Now()), m_input.Cursor()};
    if (!MessageMatches(paint, filter, filterMin, filterMax)) {
        return false;
    }
    *msg = paint;
    return true;
}

bool Desktop::FetchTimer(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    const std::uint64_t now = Now();
    const auto due = m_timers.TakeDue(now, filter, filterMin, filterMax, remove);
    if (!due) {
        return false;
    }
    *msg = MSG{due->hwnd,
               WM_TIMER,
               due->id,
               reinterpret_cast<LPARAM>(due->proc),
               static_cast<DWORD>(now),
               m_input.Cursor()};
    return true;
}

bool Desktop::AdvanceTowardsBudget() {
    if (!m_queue.BudgetEnd()) {
        return false;
    }
    auto& m = machine::Current();
    const std::uint64_t now = m.NowMs();
    const std::uint64_t end = *m_queue.BudgetEnd();
    if (now >= end) {
        m_queue.EndBudget();
        return false;
    }
    auto next = NextTimerDue();
    // Stops at whichever comes first: at 100 with a budget to 200, a timer due at 130 gives 130
    // and one due at 250 gives 200. An overdue timer gives now, which moves nothing. The check
    // above keeps now below end, as clamp needs.
    const std::uint64_t target = next ? std::clamp(*next, now, end) : end;
    // Deferred work up to the target goes before the jump, and then the clock is not advanced
    // here, so that the caller can look for new work first.
    if (!m.RunNextDeferred(target) && target > now) {
        m.GetClock().Advance(target - now);
    }
    if (m.NowMs() >= end) {
        m_queue.EndBudget();
    }
    // True even when this step used the budget up, so WaitForWork checks for work once more before
    // it turns to the idle handler.
    return true;
}

void Desktop::WaitForWork() {
    auto& m = machine::Current();
    for (;;) {
        if (HasWork()) {
            return;
        }
        if (m.RunNextDeferred(m.NowMs())) {
            continue; // a device finished work that was due
        }
        if (AdvanceTowardsBudget()) {
            continue;
        }
        if (m_queue.IdleHandler()) {
            auto handler = m_queue.IdleHandler(); // it may replace itself
            handler();
            // The handler must have brought work or a new budget, or the clock must be a real one,
            // whose time passes by itself; otherwise the wait ends with Stalled instead of asking
            // again.
            if (HasWork() || m_queue.BudgetEnd() ||
                m.GetClock().GetMode() == machine::Clock::Mode::Real) {
                continue;
            }
            throw driver::Stalled("the program waits for a message and its driver gave none");
        }
        // No driver: waiting moves the clock to whatever comes next.
        auto next = NextTimerDue();
        const std::uint64_t limit = next ? *next : std::numeric_limits<std::uint64_t>::max();
        if (m.RunNextDeferred(limit)) {
            continue;
        }
        if (next) {
            // The times are unsigned, so subtracting a later current time would wrap round to a
            // huge advance.
            if (*next > m.NowMs()) {
                m.GetClock().Advance(*next - m.NowMs());
            }
            continue;
        }
        throw driver::Stalled("the program waits for a message that nothing will send");
    }
}

} // namespace win32
