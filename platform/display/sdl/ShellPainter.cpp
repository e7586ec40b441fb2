/*
 * Draws what the system shows around the windows: the desktop background, the taskbar, pop-up
 * menus and the drop-down lists of combo boxes. Menus and lists take two steps: a layout call
 * stores rectangles in the view, then painting and the ItemAt hit tests read those same
 * rectangles, so layout must come first and be repeated when the items change. The taskbar is
 * worked out afresh from the tray icons and top-level windows on each paint. The public paint
 * calls reset the canvas clip, so a clip left by earlier drawing does not cut them off.
 */
#include "platform/display/sdl/ShellPainter.h"

#include "platform/display/sdl/TextBox.h"
#include "platform/display/sdl/WindowQuery.h"

#include <algorithm>
#include <cctype>

namespace display {

namespace {

using win32::ScreenMetrics;

constexpr int kStartButtonWidth = 56;
constexpr int kTaskButtonMaxWidth = 160;
constexpr int kTaskButtonGap = 3;
constexpr int kTaskbarPadding = 2;
constexpr int kTaskbarInnerHeight = 22;
constexpr int kTrayIconPitch = 22;
constexpr int kTrayPaddingLeft = 8;
constexpr int kTrayRightMargin = 3;
constexpr int kMaxComboListItems = 8;
constexpr Color kBlack = 0xFF000000;

// Splits a menu text at its first tab: "&Open\tCtrl+O" returns "&Open" and puts "Ctrl+O" in
// `accelerator`. Without a tab the accelerator is cleared, so nothing of an earlier item remains.
std::string MnemonicText(const std::string& text, std::string* accelerator) {
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos) {
        accelerator->clear();
        return text;
    }
    *accelerator = text.substr(tab + 1);
    return text.substr(0, tab);
}

} // namespace

// Relies on LayoutMenu having stored a rectangle for each item, separators included, so that one
// index serves both lists. A point on a separator gives -1, just like one outside the menu.
int MenuView::ItemAt(POINT p) const {
    for (std::size_t i = 0; i < itemRects.size(); ++i) {
        if (Contains(itemRects[i], p.x, p.y) && !items[i].bSeparator) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Moves from `from` in the direction of `step`, wrapping at the ends and passing over separators.
// It tries as many places as there are items, so a menu of separators alone gives -1, and an empty
// one never reaches the modulo by zero.
int MenuView::NextItem(int from, int step) const {
    const int count = static_cast<int>(items.size());
    for (int n = 1; n <= count; ++n) {
        // A negative `from` means that no item is hot. In a menu of 5, step 1 from -1 gives (-1 +
        // 1 + 5) % 5 = 0, the first item; step -1 counts from 0 instead and gives (0 - 1 + 5) % 5
        // = 4, the last.
        const int i = ((from < 0 && step < 0 ? 0 : from) + step * n + count * n) % count;
        if (!items[static_cast<std::size_t>(i)].bSeparator) {
            return i;
        }
    }
    return -1;
}

// `letter` has to be upper case, since only the character in the text is folded. The cast to
// unsigned char keeps toupper defined for bytes above 127.
int MenuView::ItemWithMnemonic(char letter) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& text = items[i].text;
        const std::size_t amp = text.find('&');
        if (!items[i].bSeparator && amp != std::string::npos && amp + 1 < text.size() &&
            std::toupper(static_cast<unsigned char>(text[amp + 1])) == letter) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int ComboListView::ItemAt(POINT p) const {
    // The test of itemHeight also guards the division below.
    if (!Contains(rect, p.x, p.y) || itemHeight <= 0) {
        return -1;
    }
    // The 1 is the top border. With rows of 13 pixels, a point 14 below rect.top gives (14 - 1) /
    // 13 = 1, the second item.
    const int i = (p.y - rect.top - 1) / itemHeight;
    return i >= 0 && i < static_cast<int>(items.size()) ? i : -1;
}

ShellPainter::ShellPainter(Canvas& canvas, Fonts& fonts, WindowPainter& windows)
    : m_canvas(canvas), m_fonts(fonts), m_windows(windows) {
}

RECT ShellPainter::TaskbarRect() {
    return RECT{0, ScreenMetrics::kHeight - ScreenMetrics::kTaskbarHeight, ScreenMetrics::kWidth,
                ScreenMetrics::kHeight};
}

std::vector<RECT> ShellPainter::TrayIconRects(std::size_t count) {
    // The first icon sits where the window layer puts the pointer of a tray click; more
    // icons line up to its left.
    std::vector<RECT> rects;
    for (std::size_t i = 0; i < count; ++i) {
        // With a pitch of 22, the third icon is centred 44 pixels left of the tray point.
        const int cx = ScreenMetrics::kTrayPoint.x - static_cast<int>(i) * kTrayIconPitch;
        rects.push_back(MakeRect(cx - theme::kSmallIcon / 2,
                                 ScreenMetrics::kTrayPoint.y - theme::kSmallIcon / 2,
                                 theme::kSmallIcon, theme::kSmallIcon));
    }
    return rects;
}

void ShellPainter::PaintDesktop() {
    m_canvas.ResetClip();
    m_canvas.Fill(RECT{0, 0, ScreenMetrics::kWidth, ScreenMetrics::kHeight}, theme::kDesktop);
}

void ShellPainter::PaintTaskbar() {
    m_canvas.ResetClip();
    const RECT bar = TaskbarRect();
    m_canvas.Fill(bar, theme::kFace);
    m_canvas.HLine(bar.left, bar.right, bar.top, theme::kLight3d);
    m_canvas.HLine(bar.left, bar.right, bar.top + 1, theme::kHighlight3d);
    const int top = bar.top + (ScreenMetrics::kTaskbarHeight - kTaskbarInnerHeight) / 2 + 1;

    const RECT start = MakeRect(kTaskbarPadding, top, kStartButtonWidth, kTaskbarInnerHeight);
    CaptionButtonFace(m_canvas, start, false);
    TextStyle bold;
    bold.face = Fonts::Face::Bold;
    bold.align = TextStyle::Align::Center;
    bold.valign = TextStyle::VAlign::Middle;
    bold.bPrefix = false;
    DrawText(m_canvas, m_fonts, "Start", start, bold);

    const auto icons = win32::driver::TrayIcons();
    const auto rects = TrayIconRects(icons.size());
    // Icons run leftwards, so the last rectangle is the leftmost and decides where the tray frame
    // begins. Without icons the tray point takes its place.
    const int trayLeft =
        (rects.empty() ? ScreenMetrics::kTrayPoint.x : static_cast<int>(rects.back().left)) -
        kTrayPaddingLeft;
    const RECT tray{trayLeft, top, ScreenMetrics::kWidth - kTrayRightMargin,
                    top + kTaskbarInnerHeight};
    m_canvas.Frame(tray, theme::kShadow3d, theme::kHighlight3d);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        m_windows.DrawIcon(icons[i].icon, rects[i].left, rects[i].top, theme::kSmallIcon);
    }
    m_canvas.VLine(start.right + kTaskButtonGap, top, top + kTaskbarInnerHeight, theme::kShadow3d);
    m_canvas.VLine(start.right + kTaskButtonGap + 1, top, top + kTaskbarInnerHeight,
                   theme::kHighlight3d);
    PaintTaskButtons(RECT{start.right + 2 * kTaskButtonGap + 2, top, tray.left - kTaskButtonGap,
                          top + kTaskbarInnerHeight});
}

// Picks the windows that get a button first, then places the buttons from left to right until the
// room runs out.
void ShellPainter::PaintTaskButtons(RECT area) {
    auto& desk = win32::Desktop::Current();
    std::vector<HWND> tasks;
    for (HWND hwnd : desk.m_topLevel) {
        const win32::Window* w = desk.FindLive(hwnd);
        // WS_CAPTION is two bits, one of them WS_BORDER, so it is compared whole: a window with
        // only a border would pass a plain nonzero test. An owned window needs WS_EX_APPWINDOW to
        // get a button. Minimised windows are not ruled out.
        if (w == nullptr || (w->style & WS_VISIBLE) == 0 || w->bQuiet ||
            (w->style & WS_CAPTION) != WS_CAPTION || (w->exStyle & WS_EX_TOOLWINDOW) != 0 ||
            (w->owner != nullptr && (w->exStyle & WS_EX_APPWINDOW) == 0)) {
            continue;
        }
        tasks.push_back(hwnd);
    }
    // In the order the windows were made, as the taskbar keeps them.
    std::sort(tasks.begin(), tasks.end(), [](HWND a, HWND b) {
        return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
    });
    int x = area.left;
    for (HWND hwnd : tasks) {
        const win32::Window* w = desk.FindLive(hwnd);
        // The last button may be narrower than the others. With 200 pixels left, one button takes
        // 160 and the next starts 163 further on with 37. Once less than two small icons' width
        // remains, the other windows get no button.
        const int width = std::min<int>(kTaskButtonMaxWidth, area.right - x);
        if (width < theme::kSmallIcon * 2) {
            break;
        }
        const RECT b = MakeRect(x, area.top, width, area.bottom - area.top);
        const bool active = desk.m_hwndActive == hwnd;
        ClipScope clip(m_canvas, b);
        CaptionButtonFace(m_canvas, b, active);
        if (active) {
            // Lights every second pixel, shifted by one on odd rows, which gives the active button
            // a checkerboard pattern.
            for (int y = b.top + 2; y < b.bottom - 2; ++y) {
                for (int px = b.left + 2 + (y % 2); px < b.right - 2; px += 2) {
                    m_canvas.Point(px, y, theme::kHighlight3d);
                }
            }
        }
        int textLeft = b.left + 4;
        if (HICON icon = CaptionIconOf(*w)) {
            m_windows.DrawIcon(icon, b.left + 4, b.top + 3, theme::kSmallIcon);
            textLeft += theme::kSmallIcon + 3;
        }
        TextStyle style;
        style.face = active ? Fonts::Face::Bold : Fonts::Face::Normal;
        style.valign = TextStyle::VAlign::Middle;
        style.bPrefix = false;
        style.bEllipsis = true;
        DrawText(m_canvas, m_fonts, m_windows.Utf8(w->text),
                 RECT{textLeft, b.top, b.right - 4, b.bottom}, style);
        x += width + kTaskButtonGap;
    }
}

// Takes two passes over the items, because their rectangles need the full menu width, which is
// known only once the texts have been measured.
void ShellPainter::LayoutMenu(MenuView& view) {
    int textWidth = 0;
    int accelWidth = 0;
    int height = 0;
    for (const auto& item : view.items) {
        if (item.bSeparator) {
            height += theme::kMenuSeparatorHeight;
            continue;
        }
        std::string accel;
        std::size_t underline = 0;
        const std::string text =
            StripMnemonic(MnemonicText(m_windows.Utf8(item.text), &accel), &underline);
        textWidth = std::max(textWidth, m_fonts.Width(Fonts::Face::Normal, text));
        accelWidth = std::max(accelWidth, m_fonts.Width(Fonts::Face::Normal, accel));
        height += theme::kMenuItemHeight;
    }
    // The gap of 16 and the accelerator column are added only when some item has an accelerator.
    const int width = theme::kMenuTextLeft + textWidth + (accelWidth > 0 ? accelWidth + 16 : 0) +
                      theme::kMenuTextRight + 2 * theme::kMenuFrame;
    const int total = height + 2 * theme::kMenuFrame;
    // Popped up at the anchor, flipped to stay on the screen.
    int x = view.anchor.x;
    int y = view.anchor.y;
    // A menu 150 wide anchored at x 700 would end at 850; on a screen 800 wide it opens leftwards
    // instead, from 550. The lower bound of 0 keeps its left edge on the screen.
    if (x + width > ScreenMetrics::kWidth) {
        x = std::max(0, static_cast<int>(x - width));
    }
    if (y + total > ScreenMetrics::kHeight) {
        y = std::max(0, static_cast<int>(y - total));
    }
    view.rect = MakeRect(x, y, width, total);
    view.itemRects.clear();
    int top = y + theme::kMenuFrame;
    for (const auto& item : view.items) {
        const int h = item.bSeparator ? theme::kMenuSeparatorHeight : theme::kMenuItemHeight;
        view.itemRects.push_back(
            RECT{x + theme::kMenuFrame, top, x + width - theme::kMenuFrame, top + h});
        top += h;
    }
}

// Expects a view whose items have not changed since LayoutMenu, because itemRects is indexed by
// item without a check.
void ShellPainter::PaintMenu(const MenuView& view) {
    m_canvas.ResetClip();
    m_canvas.Fill(view.rect, theme::kFace);
    RaisedEdge(m_canvas, view.rect);
    for (std::size_t i = 0; i < view.items.size(); ++i) {
        const auto& item = view.items[i];
        const RECT r = view.itemRects[i];
        if (item.bSeparator) {
            const int y = (r.top + r.bottom) / 2 - 1;
            m_canvas.HLine(r.left + 1, r.right - 1, y, theme::kShadow3d);
            m_canvas.HLine(r.left + 1, r.right - 1, y + 1, theme::kHighlight3d);
            continue;
        }
        const bool hot = static_cast<int>(i) == view.hot;
        if (hot) {
            m_canvas.Fill(r, theme::kSelection);
        }
        std::string accel;
        const std::string text = MnemonicText(m_windows.Utf8(item.text), &accel);
        TextStyle style;
        style.valign = TextStyle::VAlign::Middle;
        style.color = hot ? theme::kSelectionText : theme::kText;
        // A greyed item is embossed, except on the selection colour, where it gets plain grey
        // text.
        if (item.bGreyed) {
            if (hot) {
                style.color = theme::kGrayText;
            } else {
                style.bEmbossed = true;
            }
        }
        const RECT textBox{r.left + theme::kMenuTextLeft, r.top, r.right - theme::kMenuTextRight,
                           r.bottom};
        DrawText(m_canvas, m_fonts, text, textBox, style);
        if (!accel.empty()) {
            style.align = TextStyle::Align::Right;
            style.bPrefix = false;
            DrawText(m_canvas, m_fonts, accel, textBox, style);
        }
    }
}

// Leaves the view untouched when the combo box is no longer alive.
void ShellPainter::LayoutComboList(ComboListView& view) {
    auto& desk = win32::Desktop::Current();
    const win32::Window* w = desk.FindLive(view.combo);
    if (w == nullptr) {
        return;
    }
    const RECT r = win32::ScreenRectOf(*w);
    view.itemHeight = m_fonts.Height(Fonts::Face::Normal);
    // An empty list still gets one row, and 20 items get 8. With rows of 13 pixels, three items
    // make a height of 3 * 13 + 2 = 41, the 2 being the borders.
    const int shown = std::clamp(static_cast<int>(view.items.size()), 1, kMaxComboListItems);
    // The list starts under the combo's field, or at the window's bottom edge when that lies
    // higher.
    const int top = std::min<int>(r.bottom, r.top + theme::kComboFieldHeight);
    view.rect = MakeRect(r.left, top, r.right - r.left, shown * view.itemHeight + 2);
}

void ShellPainter::PaintComboList(const ComboListView& view) {
    m_canvas.ResetClip();
    m_canvas.Fill(view.rect, theme::kWindow);
    m_canvas.Frame(view.rect, kBlack, kBlack);
    // Stops at the same limit that LayoutComboList sized the rectangle for; further rows would
    // fall below the frame.
    for (std::size_t i = 0; i < view.items.size() && i < kMaxComboListItems; ++i) {
        const RECT r =
            MakeRect(view.rect.left + 1, view.rect.top + 1 + static_cast<int>(i) * view.itemHeight,
                     view.rect.right - view.rect.left - 2, view.itemHeight);
        const bool hot = static_cast<int>(i) == view.hot;
        if (hot) {
            m_canvas.Fill(r, theme::kSelection);
        }
        TextStyle style;
        style.bPrefix = false;
        style.valign = TextStyle::VAlign::Middle;
        style.color = hot ? theme::kSelectionText : theme::kText;
        DrawText(m_canvas, m_fonts, view.items[i], RECT{r.left + 2, r.top, r.right, r.bottom},
                 style);
    }
}

} // namespace display
