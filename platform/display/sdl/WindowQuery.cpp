/*
 * Answers questions about the window layer for painting and hit testing. Control state is fetched
 * by sending messages through QueryControl, on which the combo box helpers are built, while
 * caption and client geometry is computed from a window's styles and screen rectangle. WindowAt
 * joins the geometry with a recursive search through child windows. Handles are looked up with
 * FindLive before use, so one whose window has gone is passed over or answered with 0.
 */
#include "platform/display/sdl/WindowQuery.h"

#include <strings.h>

namespace display {

namespace {

constexpr int kCaptionButtonInset = 2;
constexpr int kMaxItemBytes = 1024;

// Takes the first visible child in list order that holds the point, then prefers a deeper match
// inside it. A grandchild is found only where its parent holds the point too.
HWND ChildAt(win32::Desktop& desk, const win32::Window& parent, POINT screen) {
    for (HWND hwnd : parent.children) {
        const win32::Window* c = desk.FindLive(hwnd);
        if (c == nullptr || (c->style & WS_VISIBLE) == 0) {
            continue;
        }
        // Plain statics let the pointer through to what lies beneath.
        if (ClassIs(*c, "STATIC") && (c->style & SS_NOTIFY) == 0) {
            continue;
        }
        if (!Contains(win32::ScreenRectOf(*c), screen.x, screen.y)) {
            continue;
        }
        if (HWND inner = ChildAt(desk, *c, screen)) {
            return inner;
        }
        return hwnd;
    }
    return nullptr;
}

} // namespace

// Window class names are matched without regard to case, as Windows does.
bool ClassIs(const win32::Window& w, const char* name) {
    return strcasecmp(w.className.c_str(), name) == 0;
}

LRESULT QueryControl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = win32::Desktop::Current();
    const win32::Window* w = desk.FindLive(hwnd);
    if (w == nullptr) {
        return 0;
    }
    const win32::WindowClass* cls = desk.FindClass(w->className);
    if (cls == nullptr || !cls->bSystem || cls->proc == nullptr) {
        return 0;
    }
    return cls->proc(hwnd, message, wParam, lParam);
}

std::vector<std::string> ComboItems(HWND combo) {
    std::vector<std::string> items;
    const auto count = QueryControl(combo, CB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        const auto length = QueryControl(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
        // An empty string stands in for an item whose length is an error or at least 1024 bytes.
        // Skipping it instead would shift the later items away from the indexes that
        // ComboSelection returns.
        if (length < 0 || length >= kMaxItemBytes) {
            items.emplace_back();
            continue;
        }
        // The extra byte takes the terminator that CB_GETLBTEXT writes, and the resize below cuts
        // it off again.
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        QueryControl(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        items.push_back(std::move(text));
    }
    return items;
}

int ComboSelection(HWND combo) {
    return static_cast<int>(QueryControl(combo, CB_GETCURSEL));
}

bool IsDrawnTopLevel(const win32::Window& w) {
    return (w.style & WS_VISIBLE) != 0 && (w.style & WS_MINIMIZE) == 0 && !w.bDestroying;
}

HICON CaptionIconOf(const win32::Window& w) {
    return w.smallIcon != nullptr ? w.smallIcon : w.bigIcon;
}

CaptionLayout CaptionLayoutOf(const win32::Window& w) {
    CaptionLayout layout;
    if ((w.style & WS_CAPTION) != WS_CAPTION) {
        return layout;
    }
    layout.bHasCaption = true;
    const RECT r = win32::ScreenRectOf(w);
    const RECT insets = win32::NonClientInsets(w.style, w.exStyle);
    // The side inset is the frame alone, whereas the top inset takes in the caption as well.
    const int frame = insets.left;
    layout.bar = RECT{r.left + frame, r.top + frame, r.right - frame,
                      r.top + frame + win32::ScreenMetrics::kCaption - 1};
    const int buttonTop = layout.bar.top + kCaptionButtonInset;
    if ((w.style & WS_SYSMENU) != 0) {
        if (CaptionIconOf(w) != nullptr) {
            layout.icon = MakeRect(layout.bar.left + kCaptionButtonInset,
                                   layout.bar.top +
                                       (win32::ScreenMetrics::kCaption - 1 - theme::kSmallIcon) / 2,
                                   theme::kSmallIcon, theme::kSmallIcon);
        }
        // The buttons are placed from the right. With bar.right at 400 and buttons 16 wide, close
        // starts at 400 - 2 - 16 = 382, maximize at 364, and minimize, with no gap between the
        // two, at 348.
        layout.close = MakeRect(layout.bar.right - kCaptionButtonInset - theme::kCaptionButtonWidth,
                                buttonTop, theme::kCaptionButtonWidth, theme::kCaptionButtonHeight);
        layout.bMinMax = (w.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
        if (layout.bMinMax) {
            layout.maximize =
                MakeRect(layout.close.left - kCaptionButtonInset - theme::kCaptionButtonWidth,
                         buttonTop, theme::kCaptionButtonWidth, theme::kCaptionButtonHeight);
            layout.minimize = MakeRect(layout.maximize.left - theme::kCaptionButtonWidth, buttonTop,
                                       theme::kCaptionButtonWidth, theme::kCaptionButtonHeight);
        }
    }
    return layout;
}

RECT ClientRectOnScreen(const win32::Window& w) {
    const RECT r = win32::ScreenRectOf(w);
    const RECT insets = win32::NonClientInsets(w.style, w.exStyle);
    return RECT{r.left + insets.left, r.top + insets.top, r.right - insets.right,
                r.bottom - insets.bottom};
}

// Relies on m_topLevel running from front to back, since the first drawn window that holds the
// point wins.
HWND WindowAt(POINT screen) {
    auto& desk = win32::Desktop::Current();
    for (HWND hwnd : desk.m_topLevel) {
        const win32::Window* w = desk.FindLive(hwnd);
        if (w == nullptr || !IsDrawnTopLevel(*w) ||
            !Contains(win32::ScreenRectOf(*w), screen.x, screen.y)) {
            continue;
        }
        // Children are searched only within the client area, so a point on the caption or frame
        // gives the top-level window itself.
        if (Contains(ClientRectOnScreen(*w), screen.x, screen.y)) {
            if (HWND child = ChildAt(desk, *w, screen)) {
                return child;
            }
        }
        return hwnd;
    }
    return nullptr;
}

} // namespace display
