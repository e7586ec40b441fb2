// Where windows are: showing and hiding, position, size and z-order, coordinates, the
// screen's metrics, the pointer and mouse capture.
#include "platform/win32/user/Desktop.h"

#include <algorithm>
#include <iterator>

using win32::Desktop;
using win32::ScreenMetrics;
using win32::Window;

namespace {

// WINDOWPOS flag of a change between minimised, maximised and normal.
constexpr UINT kSwpStateChanged = 0x8000;

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// The right and bottom edges are outside, so of two windows that share an edge just one holds a
// given pixel.
bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Writes position and size for the record: a rectangle from 10,20 to 310,220 becomes "10,20
// 300x200".
std::string Placement(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(Width(r)) +
           "x" + std::to_string(Height(r));
}

// Labels without SS_NOTIFY and group boxes let the mouse through to a sibling behind them or to
// the parent. Without this a group box would swallow clicks meant for the controls it surrounds.
bool TransparentToMouse(const Window& w) {
    if (w.className == "STATIC") {
        return (w.style & SS_NOTIFY) == 0;
    }
    if (w.className == "BUTTON") {
        // Button types are numbers within the masked bits, not separate flags, so the masked value
        // must be compared as a whole.
        return (w.style & BS_TYPEMASK) == BS_GROUPBOX;
    }
    return false;
}

// Finds the deepest window under the point by going down one child at a time. The first child in
// list order that takes the point wins. hwnd must be live, as its lookup is not tested here.
HWND DescendHit(Desktop& desk, HWND hwnd, POINT screen) {
    Window* w = desk.Windows().FindLive(hwnd);
    for (HWND child : w->children) {
        Window* c = desk.Windows().FindLive(child);
        if (c == nullptr || (c->style & WS_VISIBLE) == 0 ||
            !Contains(win32::ScreenRectOf(*c), screen)) {
            continue;
        }
        if ((c->style & WS_DISABLED) != 0) {
            return hwnd; // the parent takes the mouse over a disabled child
        }
        if (TransparentToMouse(*c)) {
            continue;
        }
        // The search commits to this child: if none of its own children takes the point, the child
        // itself is the answer and its later siblings are not tried.
        return DescendHit(desk, child, screen);
    }
    return hwnd;
}

} // namespace

namespace win32 {

// Gives the width of the border on each side of the client area. One frame counts, the sizing
// frame before the dialog frame before the plain border. Since WS_CAPTION contains WS_DLGFRAME, a
// captioned window without a sizing frame gets the dialog frame.
RECT NonClientInsets(DWORD style, DWORD exStyle) {
    int frame = 0;
    if ((style & WS_THICKFRAME) != 0) {
        frame = ScreenMetrics::kSizingFrame;
    } else if ((style & WS_DLGFRAME) != 0 || (exStyle & WS_EX_DLGMODALFRAME) != 0) {
        frame = ScreenMetrics::kDialogFrame;
    } else if ((style & WS_BORDER) != 0) {
        frame = ScreenMetrics::kBorder;
    }
    // The sunken edge comes on top of whichever frame was chosen, or stands alone when there was
    // none.
    if ((exStyle & WS_EX_CLIENTEDGE) != 0) {
        frame += ScreenMetrics::kClientEdge;
    }
    RECT insets{frame, frame, frame, frame};
    // The caption needs both of its bits, and it widens the top inset alone.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        insets.top += ScreenMetrics::kCaption;
    }
    return insets;
}

RECT WorkArea() {
    return RECT{0, 0, ScreenMetrics::kWidth,
                ScreenMetrics::kHeight - ScreenMetrics::kTaskbarHeight};
}

// A child's rect is relative to its parent's client area, so the parent's client origin is added.
// That origin is found through this function again, which climbs to the top-level window, whose
// rect is already in screen coordinates. A parent at left 100 with an inset of 3 puts a child with
// left 10 at 113.
RECT ScreenRectOf(const Window& window) {
    Window* parent = Desktop::Current().Windows().Find(window.parent);
    if (parent == nullptr) {
        return window.rect;
    }
    POINT origin = ClientOriginOf(*parent);
    return RECT{window.rect.left + origin.x, window.rect.top + origin.y,
                window.rect.right + origin.x, window.rect.bottom + origin.y};
}

POINT ClientOriginOf(const Window& window) {
    RECT screen = ScreenRectOf(window);
    RECT insets = NonClientInsets(window.style, window.exStyle);
    return POINT{screen.left + insets.left, screen.top + insets.top};
}

bool IsShown(HWND hwnd) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return false;
    }
    // A window's own WS_VISIBLE is not enough: a hidden ancestor hides it too, so the walk goes up
    // the parents until there are none left.
    while (w != nullptr) {
        if ((w->style & WS_VISIBLE) == 0) {
            return false;
        }
        w = desk.Windows().Find(w->parent);
    }
    return true;
}

// The first visible top-level window in list order that contains the point is searched, and
// windows after it are not considered. Their rects need no conversion, being in screen coordinates
// already.
HWND HitTest(POINT screen) {
    auto& desk = Desktop::Current();
    for (HWND top : desk.Windows().TopLevel()) {
        Window* w = desk.Windows().FindLive(top);
        if (w != nullptr && (w->style & WS_VISIBLE) != 0 && Contains(w->rect, screen)) {
            return DescendHit(desk, top, screen);
        }
    }
    return nullptr;
}

// Moves, sizes, stacks, shows or hides a window and tells it (WM_WINDOWPOSCHANGED).
BOOL ApplyWindowPos(HWND hwnd, HWND insertAfter, const RECT& requested, UINT flags) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    const RECT old = w->rect;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    RECT now = old;
    if ((flags & SWP_NOMOVE) == 0) {
        // A move carries the old size along, so that it holds by itself under SWP_NOSIZE.
        now = RECT{requested.left, requested.top, requested.left + Width(old),
                   requested.top + Height(old)};
    }
    if ((flags & SWP_NOSIZE) == 0) {
        // The size is laid off from now.left and now.top, which works with or without a move. With
        // SWP_NOMOVE, an old left of 10 and a requested width of 50, right becomes 60. A negative
        // size becomes zero.
        now.right = now.left + std::max<LONG>(0, Width(requested));
        now.bottom = now.top + std::max<LONG>(0, Height(requested));
    }
    // Stored before anything is invalidated or sent, so that handlers asking for the window's
    // place get the new one.
    w->rect = now;
    if ((flags & SWP_NOZORDER) == 0) {
        desk.Windows().PlaceAfter(*w, insertAfter);
    }
    bool visible = wasVisible;
    // Just a real change of visibility counts. A show request for a visible window goes on to the
    // test for a move or resize below.
    if ((flags & SWP_SHOWWINDOW) != 0 && !wasVisible) {
        w->style |= WS_VISIBLE;
        visible = true;
        InvalidateTree(hwnd, true, true);
    } else if ((flags & SWP_HIDEWINDOW) != 0 && wasVisible) {
        w->style &= ~WS_VISIBLE;
        visible = false;
        // The area a hidden child gives up has to be painted by its parent.
        if (w->parent != nullptr) {
            InvalidateTree(w->parent, true, false);
        }
    } else if ((now.left != old.left || now.top != old.top || Width(now) != Width(old) ||
                Height(now) != Height(old)) &&
               visible && (flags & SWP_NOREDRAW) == 0) {
        InvalidateTree(hwnd, true, true);
    }
    // At most one line is recorded per call: a window shown at a new place is reported as shown,
    // not as moved as well.
    if (IsReported(*w)) {
        if (visible && !wasVisible) {
            desk.Record("window shown " + Quote(w->text) + " at " + Placement(now));
        } else if (!visible && wasVisible) {
            desk.Record("window hidden " + Quote(w->text));
        } else if (visible && (now.left != old.left || now.top != old.top ||
                               Width(now) != Width(old) || Height(now) != Height(old))) {
            desk.Record("window moved " + Quote(w->text) + " to " + Placement(now));
        }
    }
    // The flags sent to the window tell what changed, not what was asked. Both bits are cleared
    // and then set again from the comparison, so a move to the same place arrives as SWP_NOMOVE
    // and NotifyMoveAndSize sends no WM_MOVE for it. Other bits, kSwpStateChanged among them, pass
    // through.
    UINT reported = flags & ~(SWP_NOMOVE | SWP_NOSIZE);
    if (now.left == old.left && now.top == old.top) {
        reported |= SWP_NOMOVE;
    }
    if (Width(now) == Width(old) && Height(now) == Height(old)) {
        reported |= SWP_NOSIZE;
    }
    WINDOWPOS pos{hwnd,
                  insertAfter,
                  static_cast<int>(now.left),
                  static_cast<int>(now.top),
                  static_cast<int>(Width(now)),
                  static_cast<int>(Height(now)),
                  reported};
    SendToWindow(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));

    // The handler may have destroyed the window. The change had been made by then, so the result
    // is still TRUE.
    w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return TRUE;
    }
    // A hidden window must not keep activation, and focus inside it moves to its parent.
    if (!visible && wasVisible) {
        if (desk.Input().Active() == hwnd) {
            ActivateNextAfter(hwnd);
        } else if (desk.Input().Focus() != nullptr && IsChild(hwnd, desk.Input().Focus())) {
            SetFocus(w->parent);
        }
    } else if (visible && w->parent == nullptr && (flags & SWP_NOACTIVATE) == 0 &&
               (w->style & WS_MINIMIZE) == 0) {
        SetActiveWindow(hwnd);
    }
    return TRUE;
}

// What DefWindowProc makes of WM_WINDOWPOSCHANGED: WM_MOVE and WM_SIZE.
void NotifyMoveAndSize(HWND hwnd, const WINDOWPOS& pos) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return;
    }
    if ((pos.flags & SWP_NOMOVE) == 0) {
        // WM_MOVE carries the corner of the client area, not of the frame: in screen coordinates
        // for a top-level window, in the parent's client coordinates for a child.
        POINT origin = ClientOriginOf(*w);
        if (w->parent != nullptr) {
            ScreenToClient(w->parent, &origin);
        }
        SendToWindow(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    // The WM_MOVE handler may have destroyed the window, so the old pointer can't be used.
    w = desk.Windows().FindLive(hwnd);
    // A minimised window's client area stays empty whatever size its frame is given, so only
    // the change of state itself tells it of a new size, as on Windows.
    const bool iconicResize =
        w != nullptr && (w->style & WS_MINIMIZE) != 0 && (pos.flags & kSwpStateChanged) == 0;
    // A change of state sends WM_SIZE even if the size stayed the same, because the type in wParam
    // is news in itself.
    if (w != nullptr && !iconicResize &&
        ((pos.flags & SWP_NOSIZE) == 0 || (pos.flags & kSwpStateChanged) != 0)) {
        RECT client;
        GetClientRect(hwnd, &client);
        WPARAM type = (w->style & WS_MINIMIZE) != 0   ? SIZE_MINIMIZED
                      : (w->style & WS_MAXIMIZE) != 0 ? SIZE_MAXIMIZED
                                                      : SIZE_RESTORED;
        SendToWindow(hwnd, WM_SIZE, type, MAKELPARAM(client.right, client.bottom));
    }
}

} // namespace win32

// The result tells whether the window was visible before the call, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    const bool topLevel = w->parent == nullptr;
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    switch (cmdShow) {
    case SW_HIDE:
        if (wasVisible) {
            // WM_SHOWWINDOW goes out before the style changes. Hiding a window that is already
            // hidden sends nothing.
            win32::SendToWindow(hwnd, WM_SHOWWINDOW, FALSE, 0);
            win32::ApplyWindowPos(hwnd, nullptr, RECT{}, SWP_HIDEWINDOW | keep | SWP_NOACTIVATE);
        }
        return wasVisible ? TRUE : FALSE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        if (!wasVisible) {
            win32::SendToWindow(hwnd, WM_SHOWWINDOW, TRUE, 0);
        }
        // The WM_SHOWWINDOW handler may have destroyed the window.
        w = desk.Windows().FindLive(hwnd);
        if (w == nullptr) {
            return FALSE;
        }
        UINT flags = SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE;
        RECT target = w->rect;
        if ((w->style & WS_MINIMIZE) == 0) {
            // normalRect keeps the place to return to, and must be saved before ApplyWindowPos
            // overwrites rect with the parking place for minimised windows.
            w->normalRect = w->rect;
            // The state bits are set before ApplyWindowPos runs: it reads WS_MINIMIZE to decide on
            // activation, and the WM_SIZE type is taken from them. Minimised and maximised exclude
            // each other here.
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            target = RECT{ScreenMetrics::kMinimizedPos, ScreenMetrics::kMinimizedPos,
                          ScreenMetrics::kMinimizedPos + ScreenMetrics::kMinimizedWidth,
                          ScreenMetrics::kMinimizedPos + ScreenMetrics::kMinimizedHeight};
            flags |= kSwpStateChanged;
        } else {
            // Already minimised: the window stays parked, and normalRect is not replaced by the
            // parking place.
            flags |= SWP_NOMOVE | SWP_NOSIZE;
        }
        win32::ApplyWindowPos(hwnd, nullptr, target, flags);
        // SW_SHOWMINIMIZED leaves the window active; the other two commands hand activation to
        // another window.
        if (cmdShow != SW_SHOWMINIMIZED && desk.Input().Active() == hwnd) {
            win32::ActivateNextAfter(hwnd);
        }
        return wasVisible ? TRUE : FALSE;
    }
    default:
        break;
    }
    if (!wasVisible) {
        win32::SendToWindow(hwnd, WM_SHOWWINDOW, TRUE, 0);
    }
    w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    // Starts as showing in place. The two branches below drop SWP_NOMOVE and SWP_NOSIZE when there
    // is a target to apply; otherwise the empty target is ignored.
    UINT flags = SWP_SHOWWINDOW | keep;
    RECT target{};
    const bool restores = cmdShow == SW_RESTORE || cmdShow == SW_SHOWNORMAL ||
                          cmdShow == SW_SHOWDEFAULT || cmdShow == SW_SHOWNOACTIVATE;
    // A restore command on a window already in its normal state changes no rectangle. Commands
    // outside the list, such as SW_SHOW, leave a minimised window minimised.
    if (restores && (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0) {
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        target = w->normalRect;
        flags = (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | kSwpStateChanged;
    } else if (cmdShow == SW_SHOWMAXIMIZED && (w->style & WS_MAXIMIZE) == 0) {
        // In a minimised window rect is the parking place, so the normalRect saved when it was
        // minimised has to be kept.
        if ((w->style & WS_MINIMIZE) == 0) {
            w->normalRect = w->rect;
        }
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        target = win32::WorkArea();
        flags = (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | kSwpStateChanged;
    }
    // Children are not activated by being shown, and the two commands named here promise to leave
    // activation alone.
    if (!topLevel || cmdShow == SW_SHOWNA || cmdShow == SW_SHOWNOACTIVATE) {
        flags |= SWP_NOACTIVATE;
    }
    win32::ApplyWindowPos(hwnd, nullptr, target, flags);
    return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return win32::ApplyWindowPos(hwnd, insertAfter, RECT{x, y, x + cx, y + cy}, flags);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    // SWP_NOACTIVATE is left out on purpose of the call: a visible top-level window that isn't
    // minimised is activated as well as raised.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = win32::ScreenRectOf(*w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    // The stored rect still has the size of the minimised frame, so the empty client area must be
    // given explicitly.
    if ((w->style & WS_MINIMIZE) != 0) {
        *rect = RECT{};
        return TRUE;
    }
    // The client rectangle starts at 0,0, so right and bottom are its size: 200 wide with insets
    // of 3 gives 194. A frame larger than the window gives zero, not a negative size.
    RECT insets = win32::NonClientInsets(w->style, w->exStyle);
    *rect = RECT{0, 0, std::max<LONG>(0, Width(w->rect) - insets.left - insets.right),
                 std::max<LONG>(0, Height(w->rect) - insets.top - insets.bottom)};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* w = Desktop::Current().Windows().Find(hwnd);
    if (w == nullptr || point == nullptr) {
        return FALSE;
    }
    POINT origin = win32::ClientOriginOf(*w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* w = Desktop::Current().Windows().Find(hwnd);
    if (w == nullptr || point == nullptr) {
        return FALSE;
    }
    POINT origin = win32::ClientOriginOf(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// Shifts points by the distance between two client origins. A handle that ClientToScreen can't
// resolve leaves its origin at 0,0, so a null one stands for the screen. From an origin of 100,50
// to one of 30,20 the shift is 70,30, and the point 5,5 becomes 75,35.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT origin{0, 0};
    ClientToScreen(from, &origin);
    POINT target{0, 0};
    ClientToScreen(to, &target);
    const LONG dx = origin.x - target.x;
    const LONG dy = origin.y - target.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is packed as two 16-bit words, x in the low one; a caller must read them as
    // signed, since -10 is stored as 0xFFF6.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Grows a wanted client rectangle to the window around it, using the same insets GetClientRect
// takes off. The unnamed menu argument has no effect on the result.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
    if (rect == nullptr) {
        return FALSE;
    }
    RECT insets = win32::NonClientInsets(style, exStyle);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    return win32::HitTest(point);
}

// The point is in the parent's client coordinates, the same space as the children's rects, so they
// compare directly. Hidden and disabled children count, and grandchildren are not searched. A
// point in the client area but on no child gives the parent; one outside gives null.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(parent);
    if (w == nullptr) {
        return nullptr;
    }
    RECT client;
    GetClientRect(parent, &client);
    if (!Contains(client, point)) {
        return nullptr;
    }
    for (HWND child : w->children) {
        Window* c = desk.Windows().FindLive(child);
        if (c != nullptr && Contains(c->rect, point)) {
            return child;
        }
    }
    return parent;
}

// Frame, border and icon sizes are the same across and down, so each pair shares a case. An index
// not listed gives 0, which a caller can't tell from a real zero.
int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return ScreenMetrics::kWidth;
    case SM_CYSCREEN:
        return ScreenMetrics::kHeight;
    case SM_CYCAPTION:
        return ScreenMetrics::kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return ScreenMetrics::kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return ScreenMetrics::kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return ScreenMetrics::kSizingFrame;
    case SM_CXICON:
    case SM_CYICON:
        return ScreenMetrics::kIcon;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return ScreenMetrics::kSmallIcon;
    case SM_CXMINIMIZED:
        return ScreenMetrics::kMinimizedWidth;
    case SM_CYMINIMIZED:
        return ScreenMetrics::kMinimizedHeight;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXVSCROLL:
        return 16;
    default:
        return 0;
    }
}

// Answers just the work area query; other actions return FALSE and leave pvParam untouched.
BOOL SystemParametersInfoA(UINT action, UINT, LPVOID pvParam, UINT) {
    if (action == SPI_GETWORKAREA && pvParam != nullptr) {
        *static_cast<RECT*>(pvParam) = win32::WorkArea();
        return TRUE;
    }
    return FALSE;
}

BOOL GetCursorPos(LPPOINT point) {
    if (point == nullptr) {
        return FALSE;
    }
    *point = Desktop::Current().Input().Cursor();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // The last pixel is one less than the size, so an x equal to kWidth ends at kWidth - 1 and a
    // negative one at 0.
    Desktop::Current().Input().MoveCursor(POINT{std::clamp(x, 0, ScreenMetrics::kWidth - 1),
                                                std::clamp(y, 0, ScreenMetrics::kHeight - 1)});
    return TRUE;
}

HWND SetCapture(HWND hwnd) {
    auto& desk = Desktop::Current();
    HWND old = desk.Input().Capture();
    // A dead or null handle changes nothing: the present holder keeps the capture and is returned.
    if (desk.Windows().FindLive(hwnd) == nullptr) {
        return old;
    }
    desk.Input().SetCapture(hwnd);
    // The old holder is told after the capture has passed on, with the new holder in lParam. A
    // window that captures again what it already holds gets no message.
    if (old != nullptr && old != hwnd && desk.Windows().Find(old) != nullptr) {
        win32::SendToWindow(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    return old;
}

BOOL ReleaseCapture() {
    auto& desk = Desktop::Current();
    HWND old = desk.Input().ReleaseCapture();
    if (old != nullptr && desk.Windows().Find(old) != nullptr) {
        // A zero lParam says that no other window took the capture.
        win32::SendToWindow(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() {
    return Desktop::Current().Input().Capture();
}
