// The non-client area of a window: what lies under the pointer (WM_NCHITTEST) and what
// a press there does: moving the window by its caption, the system menu behind the caption
// icon, and the caption buttons, which act only when released over the button pressed.
#include "platform/win32/user/Desktop.h"

#include "platform/win32/user/NonClient.h"

namespace win32 {

namespace {

// The right and bottom edges lie outside, so a rectangle of no width or height contains no point.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

RECT Box(LONG left, LONG top, LONG width, LONG height) {
    return RECT{left, top, left + width, top + height};
}

// The casts to short keep the sign: a low word of 0xFFF6 comes out as -10, not 65526. Points left
// of or above the screen's origin need this.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// A press that was let go of before it reached its window starts no loop that waits for the
// release.
bool LeftButtonDown() {
    return (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
}

// The command a caption button gives, 0 when the window's style greys it.
UINT CommandOfButton(const Window& w, UINT hit) {
    switch (hit) {
    case HTCLOSE:
        return SC_CLOSE;
    case HTMINBUTTON:
        return (w.style & WS_MINIMIZEBOX) != 0 ? SC_MINIMIZE : 0;
    case HTMAXBUTTON:
        // A maximised window's box restores it.
        return (w.style & WS_MAXIMIZEBOX) == 0 ? 0
               : (w.style & WS_MAXIMIZE) != 0  ? SC_RESTORE
                                               : SC_MAXIMIZE;
    default:
        return 0;
    }
}

RECT ButtonRect(const driver::CaptionParts& parts, UINT hit) {
    return hit == HTCLOSE ? parts.close : hit == HTMINBUTTON ? parts.minimize : parts.maximize;
}

// Holds a caption button down until the left button is released: pressed while the pointer
// is over it, and its command when released there.
void TrackCaptionButton(HWND hwnd, UINT hit) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return;
    }
    // The command is settled at the press, so a style changed while the button is held does not
    // alter it. A greyed button gives 0 and starts no loop.
    const UINT command = CommandOfButton(*w, hit);
    if (command == 0 || !LeftButtonDown()) {
        return;
    }
    // Measured once, in screen coordinates like the event points. The loop compares against this
    // rectangle until the release.
    const RECT button = ButtonRect(CaptionPartsOf(*w), hit);
    w->pressedPart = hit;
    bool released = false;
    POINT last = desk.Input().Cursor();
    RunInputLoop(
        [&](const InputEvent& event) {
            // The window is looked up again for each event, because messages dispatched by
            // RunInputLoop may destroy it and leave w dangling.
            Window* live = desk.Windows().FindLive(hwnd);
            if (live == nullptr) {
                return false;
            }
            if (event.kind == InputEvent::Kind::MouseMove ||
                event.kind == InputEvent::Kind::MouseButton) {
                last = event.pt;
                // Leaving the button lets it up and coming back presses it again, while the loop
                // keeps running in both cases.
                live->pressedPart = Inside(button, last) ? hit : 0;
            }
            // The block above has already taken this event's point into last, so the test after
            // the loop judges the place of the release itself.
            if (event.kind == InputEvent::Kind::MouseButton && !event.bDown &&
                event.message == WM_LBUTTONUP) {
                released = true;
                return false;
            }
            // Escape ends the loop with released still false, so no command follows.
            return !(event.kind == InputEvent::Kind::Key && event.bDown && event.vk == VK_ESCAPE);
        },
        [&] { return desk.Windows().FindLive(hwnd) != nullptr; });
    // Reached by every way out of the loop, a quit message included, so a window that survives
    // does not keep a button drawn as pressed.
    if (Window* live = desk.Windows().FindLive(hwnd)) {
        live->pressedPart = 0;
        if (released && Inside(button, last)) {
            // Posted, not sent: the command is handled after this function has finished with the
            // window.
            PostMessageA(hwnd, WM_SYSCOMMAND, command, MAKELPARAM(last.x, last.y));
        }
    }
}

// Follows the pointer with the window until the left button is released; Escape puts it
// back where it was.
void MoveLoop(HWND hwnd, POINT start) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr || !LeftButtonDown()) {
        return;
    }
    // The rectangle before the move serves both as the base for each step and as the place Escape
    // returns to.
    const RECT origin = w->rect;
    auto moveTo = [&](LONG left, LONG top) {
        // The zero size and the null insert-after handle are placeholders. SWP_NOSIZE and
        // SWP_NOZORDER keep them from shrinking the window or bringing it to the top.
        SetWindowPos(hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    RunInputLoop(
        [&](const InputEvent& event) {
            if (desk.Windows().FindLive(hwnd) == nullptr) {
                return false;
            }
            if (event.kind == InputEvent::Kind::MouseMove ||
                event.kind == InputEvent::Kind::MouseButton) {
                // Each position is worked out from the origin and not from the last step, so
                // errors cannot add up. With origin.left 100 and a press at x 150, a pointer at
                // 180 puts the left edge at 130. The release event moves the window too, before it
                // ends the loop.
                moveTo(origin.left + event.pt.x - start.x, origin.top + event.pt.y - start.y);
                return !(event.kind == InputEvent::Kind::MouseButton && !event.bDown &&
                         event.message == WM_LBUTTONUP);
            }
            if (event.kind == InputEvent::Kind::Key && event.bDown && event.vk == VK_ESCAPE) {
                moveTo(origin.left, origin.top);
                return false;
            }
            return true;
        },
        [&] { return desk.Windows().FindLive(hwnd) != nullptr; });
}

} // namespace

// Lays out the caption in screen coordinates for both the hit test and the screen description, so
// what is drawn and what is pressed agree. WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME,
// hence the comparison with the whole mask: a window with just a border has no caption.
driver::CaptionParts CaptionPartsOf(const Window& w) {
    driver::CaptionParts parts;
    if ((w.style & WS_CAPTION) != WS_CAPTION) {
        return parts;
    }
    using M = ScreenMetrics;
    const RECT r = ScreenRectOf(w);
    // The left inset is the bare frame width; the top one would already include the caption.
    const int frame = NonClientInsets(w.style, w.exStyle).left;
    // The bar is one pixel shorter than the kCaption that NonClientInsets reserves. The row left
    // between bar and client area belongs to neither, and NonClientHitTest reports it as HTBORDER.
    parts.bar =
        RECT{r.left + frame, r.top + frame, r.right - frame, r.top + frame + M::kCaption - 1};
    // Without WS_SYSMENU there is a bar but no icon and no buttons, even if the minimise or
    // maximise styles are set.
    if ((w.style & WS_SYSMENU) == 0) {
        return parts;
    }
    const LONG buttonTop = parts.bar.top + M::kCaptionButtonInset;
    if (CaptionIconOf(w) != nullptr) {
        // Centred in the height of the bar: a caption of 19 and an icon of 16, for example, would
        // give (19 - 1 - 16) / 2 = 1 pixel above it.
        parts.icon = Box(parts.bar.left + M::kCaptionButtonInset,
                         parts.bar.top + (M::kCaption - 1 - M::kSmallIcon) / 2, M::kSmallIcon,
                         M::kSmallIcon);
    }
    // The buttons are placed from the right edge inwards, each one measured from the one before,
    // so close has to come first.
    parts.close = Box(parts.bar.right - M::kCaptionButtonInset - M::kCaptionButtonWidth, buttonTop,
                      M::kCaptionButtonWidth, M::kCaptionButtonHeight);
    parts.bMinMax = (w.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
    // Either style brings both boxes. The one whose own style is missing still takes a hit, but
    // CommandOfButton gives 0 for it.
    if (parts.bMinMax) {
        parts.maximize = Box(parts.close.left - M::kCaptionButtonInset - M::kCaptionButtonWidth,
                             buttonTop, M::kCaptionButtonWidth, M::kCaptionButtonHeight);
        // Minimise touches maximise without a gap; the inset separates just the pair from close.
        parts.minimize = Box(parts.maximize.left - M::kCaptionButtonWidth, buttonTop,
                             M::kCaptionButtonWidth, M::kCaptionButtonHeight);
    }
    return parts;
}

HICON CaptionIconOf(const Window& w) {
    return w.smallIcon != nullptr ? w.smallIcon : w.bigIcon;
}

// Goes from the outside in: the window, its client area, the caption bar, then the parts on the
// bar. What is left of the bar is HTCAPTION, the part that moves the window.
LRESULT NonClientHitTest(const Window& w, POINT screen) {
    const RECT r = ScreenRectOf(w);
    if (!Inside(r, screen)) {
        return HTNOWHERE;
    }
    const RECT insets = NonClientInsets(w.style, w.exStyle);
    const RECT client{r.left + insets.left, r.top + insets.top, r.right - insets.right,
                      r.bottom - insets.bottom};
    if (Inside(client, screen)) {
        return HTCLIENT;
    }
    const driver::CaptionParts parts = CaptionPartsOf(w);
    if (!Inside(parts.bar, screen)) {
        // The frame; a client edge alone belongs to the client, as an edit's sunken border.
        return (w.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) != 0 ? HTBORDER : HTCLIENT;
    }
    if (Inside(parts.icon, screen)) {
        return HTSYSMENU;
    }
    if (Inside(parts.close, screen)) {
        return HTCLOSE;
    }
    if (Inside(parts.minimize, screen)) {
        return HTMINBUTTON;
    }
    if (Inside(parts.maximize, screen)) {
        return HTMAXBUTTON;
    }
    return HTCAPTION;
}

bool IsNonClientHit(LRESULT hit) {
    return hit != HTCLIENT && hit != HTNOWHERE && hit != HTTRANSPARENT && hit != HTERROR;
}

// Messages without a non-client twin in this list come back unchanged.
UINT NonClientMessageOf(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
        return WM_NCMOUSEMOVE;
    case WM_LBUTTONDOWN:
        return WM_NCLBUTTONDOWN;
    case WM_LBUTTONUP:
        return WM_NCLBUTTONUP;
    case WM_LBUTTONDBLCLK:
        return WM_NCLBUTTONDBLCLK;
    case WM_RBUTTONDOWN:
        return WM_NCRBUTTONDOWN;
    case WM_RBUTTONUP:
        return WM_NCRBUTTONUP;
    default:
        return message;
    }
}

void OpenSystemMenu(HWND hwnd, POINT at) {
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (menu == nullptr) {
        return;
    }
    RefreshSystemMenu(hwnd, menu);
    // TPM_RETURNCMD makes the choice come back as the result, so it can be posted below as
    // WM_SYSCOMMAND, which is what system menu items mean.
    const UINT command = TrackMenu(menu, TPM_RETURNCMD, at, hwnd, true);
    // Zero means nothing was chosen. The window may also have been destroyed while the menu was
    // open.
    if (command != 0 && IsWindow(hwnd)) {
        PostMessageA(hwnd, WM_SYSCOMMAND, command, 0);
    }
}

LRESULT DefNonClientMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    if (w == nullptr) {
        return 0;
    }
    const POINT at = PointOf(lParam);
    switch (message) {
    case WM_NCHITTEST:
        return NonClientHitTest(*w, at);
    case WM_NCLBUTTONDOWN:
        switch (wParam) {
        case HTCAPTION:
            // The hit code goes into the low four bits, giving 0xF012, so a handler must mask them
            // off to recognise SC_MOVE. lParam still carries the press point, in the packing
            // SystemMoveLoop reads.
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
            break;
        case HTSYSMENU: {
            const driver::CaptionParts parts = CaptionPartsOf(*w);
            // The menu hangs from the lower left corner of the bar, wherever on the icon the press
            // was.
            OpenSystemMenu(hwnd, POINT{parts.bar.left, parts.bar.bottom});
            break;
        }
        case HTCLOSE:
        case HTMINBUTTON:
        case HTMAXBUTTON:
            TrackCaptionButton(hwnd, static_cast<UINT>(wParam));
            break;
        default:
            break;
        }
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTSYSMENU) {
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        } else if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX) != 0) {
            PostMessageA(hwnd, WM_SYSCOMMAND,
                         (w->style & WS_MAXIMIZE) != 0 ? SC_RESTORE : SC_MAXIMIZE, lParam);
        } else if (wParam != HTCAPTION) {
            // A double click on a caption button is two presses of it.
            return DefNonClientMessage(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
        }
        return 0;
    case WM_NCRBUTTONUP:
        if (wParam == HTCAPTION || wParam == HTSYSMENU) {
            OpenSystemMenu(hwnd, at);
        }
        return 0;
    default:
        return 0;
    }
}

void SystemMoveLoop(HWND hwnd, LPARAM lParam) {
    MoveLoop(hwnd, PointOf(lParam));
}

// The modal loop behind moving and caption buttons. It takes raw input ahead of the windows and
// hands it to onInput until that returns false, running() turns false or a quit message arrives.
// An empty running sets no condition. Callers can't tell which of these ended it, so they keep
// their own state.
void RunInputLoop(const std::function<bool(const InputEvent&)>& onInput,
                  const std::function<bool()>& running) {
    auto& desk = Desktop::Current();
    while (!running || running()) {
        if (const auto event = desk.Queue().TakeInput()) {
            // The desktop learns of the event before onInput does, since it was taken straight
            // from the queue.
            desk.NoteInput(*event);
            if (!onInput(*event)) {
                return;
            }
            continue;
        }
        // Posted messages, paints and timers go on meanwhile.
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // PeekMessageA has already removed the quit message. It is posted again so that
                // the program's own message loop also sees it and ends.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            DispatchMessageA(&msg);
            continue;
        }
        // Sleeps just when there was neither input nor a message; after waking, running() is asked
        // again.
        WaitMessage();
    }
}

} // namespace win32
