// The BUTTON class: push buttons, the default push button, check boxes (also drawn as push
// buttons) and owner-drawn buttons, whose parent draws them on WM_DRAWITEM.
#include "platform/win32/user/Desktop.h"

namespace win32 {

namespace {

// The check, pushed and focus bits share one word, which BM_GETSTATE returns whole, so each change
// masks in or out just its own bits.
struct ButtonState : ControlState {
    UINT state = BST_UNCHECKED; // BST_CHECKED, BST_PUSHED, BST_FOCUS
    bool bTracking = false;     // the left button went down on it and the mouse is captured
};

UINT TypeOf(const Window& w) {
    // Button types are numbers in the low style bits, not separate flags, so they are compared as
    // a whole after masking.
    return w.style & BS_TYPEMASK;
}

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT client;
    GetClientRect(hwnd, &client);
    // The coordinates are signed: with the mouse captured, the pointer can be left of or above the
    // button and give negative values.
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

// The parent draws an owner-drawn button.
void DrawOwnerDrawn(HWND hwnd, UINT action, HDC paintDc) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(hwnd);
    auto* st = ControlOf<ButtonState>(hwnd);
    if (w == nullptr || st == nullptr || w->parent == nullptr || !IsShown(hwnd)) {
        return;
    }
    // Inside WM_PAINT the paint DC is used and stays the paint handler's to end; otherwise one is
    // borrowed here and released below.
    HDC dc = paintDc != nullptr ? paintDc : GetDC(hwnd);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(w->id);
    dis.itemAction = action;
    dis.itemState = ((st->state & BST_PUSHED) != 0 ? ODS_SELECTED : 0) |
                    ((st->state & BST_FOCUS) != 0 ? ODS_FOCUS : 0) |
                    ((w->style & WS_DISABLED) != 0 ? ODS_DISABLED : 0);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    // The structure lives on this stack frame, so the message is sent, not posted. The parent may
    // destroy the button meanwhile, so w and st are not used after it.
    SendMessageA(w->parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    if (paintDc == nullptr) {
        ReleaseDC(hwnd, dc);
    }
}

void Redraw(HWND hwnd, UINT action) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    if (w == nullptr) {
        return;
    }
    // An owner-drawn button is drawn at once, so that the parent learns which action caused it;
    // the others wait for their next WM_PAINT.
    if (TypeOf(*w) == BS_OWNERDRAW) {
        DrawOwnerDrawn(hwnd, action, nullptr);
    } else {
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

void SetPushed(HWND hwnd, bool pushed) {
    auto* st = ControlOf<ButtonState>(hwnd);
    // Leaving when nothing changes keeps a captured mouse move from redrawing the button each
    // time.
    if (st == nullptr || ((st->state & BST_PUSHED) != 0) == pushed) {
        return;
    }
    st->state = pushed ? (st->state | BST_PUSHED) : (st->state & ~BST_PUSHED);
    Redraw(hwnd, ODA_SELECT);
}

// A completed click: check boxes change their state, then the parent hears of it. The
// parent may destroy the button while it handles the notification.
void Clicked(HWND hwnd) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    auto* st = ControlOf<ButtonState>(hwnd);
    if (w == nullptr || st == nullptr) {
        return;
    }
    switch (TypeOf(*w)) {
    case BS_AUTOCHECKBOX:
        st->state ^= BST_CHECKED;
        Redraw(hwnd, ODA_SELECT);
        break;
    case BS_AUTORADIOBUTTON:
        // The bit is set, not toggled, so clicking a checked radio button leaves it checked.
        st->state |= BST_CHECKED;
        Redraw(hwnd, ODA_SELECT);
        break;
    case BS_AUTO3STATE: {
        // The cycle is unchecked, checked, indeterminate, unchecked. The pushed and focus bits are
        // kept out of the comparison and carried over below.
        const UINT check = st->state & (BST_CHECKED | BST_INDETERMINATE);
        const UINT next = check == BST_UNCHECKED ? BST_CHECKED
                          : check == BST_CHECKED ? BST_INDETERMINATE
                                                 : BST_UNCHECKED;
        st->state = (st->state & ~(BST_CHECKED | BST_INDETERMINATE)) | next;
        Redraw(hwnd, ODA_SELECT);
        break;
    }
    // Other types, such as BS_CHECKBOX, only notify; their check mark changes when BM_SETCHECK
    // arrives.
    default:
        break;
    }
    NotifyParent(hwnd, BN_CLICKED);
}

LRESULT DialogCode(const Window& w) {
    switch (TypeOf(w)) {
    case BS_PUSHBUTTON:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

} // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    // Find, not FindLive, so that messages arriving while the button is being destroyed still
    // reach the switch.
    Window* w = desk.Windows().Find(hwnd);
    auto* st = ControlOf<ButtonState>(hwnd);
    if (w == nullptr || st == nullptr) {
        return 0;
    }
    const bool disabled = (w->style & WS_DISABLED) != 0;
    switch (message) {
    case WM_GETDLGCODE:
        return DialogCode(*w);
    case WM_NCHITTEST:
        // A group box lets the mouse through to the windows it surrounds.
        return TypeOf(*w) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a double click counts as a press of its own, so two quick clicks toggle
    // a check box twice.
    case WM_LBUTTONDBLCLK:
        if (disabled || TypeOf(*w) == BS_GROUPBOX) {
            return 0;
        }
        SetFocus(hwnd);
        // The focus change runs other handlers, which may destroy the button; st must not be
        // touched before this check.
        if (desk.Windows().FindLive(hwnd) == nullptr) {
            return 0;
        }
        SetCapture(hwnd);
        st->bTracking = true;
        SetPushed(hwnd, true);
        return 0;
    case WM_MOUSEMOVE:
        if (st->bTracking) {
            // Dragging off the button lets it up and dragging back presses it again, while the
            // capture keeps the moves coming.
            SetPushed(hwnd, Inside(hwnd, lParam));
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!st->bTracking) {
            return 0;
        }
        // Cleared before ReleaseCapture, so that a resulting WM_CAPTURECHANGED finds no press to
        // cancel. The pushed state is read before SetPushed clears it.
        st->bTracking = false;
        const bool pushed = (st->state & BST_PUSHED) != 0;
        ReleaseCapture();
        SetPushed(hwnd, false);
        if (pushed && Inside(hwnd, lParam)) {
            Clicked(hwnd);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends the press without a click.
        if (st->bTracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            st->bTracking = false;
            SetPushed(hwnd, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !disabled) {
            SetPushed(hwnd, true);
        }
        return 0;
    case WM_KEYUP:
        // The pushed test ignores a space bar released here but pressed while another window had
        // the focus.
        if (wParam == VK_SPACE && (st->state & BST_PUSHED) != 0) {
            SetPushed(hwnd, false);
            Clicked(hwnd);
        }
        return 0;
    case BM_CLICK:
        if (disabled) {
            return 0;
        }
        // The zero lParam is the point (0, 0), which lies inside a client area that is not empty,
        // so the release counts as a click.
        SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETCHECK:
        return st->state & (BST_CHECKED | BST_INDETERMINATE);
    case BM_SETCHECK:
        // Only the check bits of wParam are taken, and the parent gets no BN_CLICKED.
        st->state = (st->state & ~(BST_CHECKED | BST_INDETERMINATE)) |
                    (static_cast<UINT>(wParam) & (BST_CHECKED | BST_INDETERMINATE));
        Redraw(hwnd, ODA_SELECT);
        return 0;
    case BM_GETSTATE:
        return st->state;
    case BM_SETSTATE:
        SetPushed(hwnd, wParam != 0);
        return 0;
    case BM_SETSTYLE:
        // The low word holds the button's own style bits and the high word the WS_ bits, which
        // stay: 0x50010000 with wParam 1 becomes 0x50010001.
        w->style = (w->style & 0xFFFF0000) | LOWORD(wParam);
        if (lParam != 0) {
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_SETFOCUS:
        st->state |= BST_FOCUS;
        Redraw(hwnd, ODA_FOCUS);
        if ((w->style & BS_NOTIFY) != 0) {
            NotifyParent(hwnd, BN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        st->state &= ~BST_FOCUS;
        // Losing the focus in the middle of a mouse press cancels it without a click.
        if (st->bTracking) {
            st->bTracking = false;
            ReleaseCapture();
            SetPushed(hwnd, false);
        }
        Redraw(hwnd, ODA_FOCUS);
        if ((w->style & BS_NOTIFY) != 0) {
            NotifyParent(hwnd, BN_KILLFOCUS);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run for each type, even those that draw nothing here, because
        // they mark the area as painted; otherwise WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &ps);
        if (TypeOf(*w) == BS_OWNERDRAW) {
            DrawOwnerDrawn(hwnd, ODA_DRAWENTIRE, dc);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        // The default procedure handles the new text first; the repaint is asked for afterwards.
        LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace win32
