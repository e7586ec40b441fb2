#include "frontend/desktop/ShellPainter.h"

#include "frontend/desktop/TextBox.h"

#include <algorithm>

namespace frontend {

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

namespace {

int TaskbarInnerTop() {
    return ShellPainter::TaskbarRect().top +
           (ScreenMetrics::kTaskbarHeight - kTaskbarInnerHeight) / 2 + 1;
}

} // namespace

RECT ShellPainter::StartButtonRect() {
    return MakeRect(kTaskbarPadding, TaskbarInnerTop(), kStartButtonWidth, kTaskbarInnerHeight);
}

RECT ShellPainter::TrayRect(std::size_t trayIcons) {
    const auto rects = TrayIconRects(trayIcons);
    const int trayLeft =
        (rects.empty() ? ScreenMetrics::kTrayPoint.x : static_cast<int>(rects.back().left)) -
        kTrayPaddingLeft;
    const int top = TaskbarInnerTop();
    return RECT{trayLeft, top, ScreenMetrics::kWidth - kTrayRightMargin, top + kTaskbarInnerHeight};
}

std::vector<RECT> ShellPainter::TaskButtonRects(std::size_t count, std::size_t trayIcons) {
    const RECT start = StartButtonRect();
    const RECT area{start.right + 2 * kTaskButtonGap + 2, start.top,
                    TrayRect(trayIcons).left - kTaskButtonGap, start.bottom};
    std::vector<RECT> rects;
    int x = area.left;
    for (std::size_t i = 0; i < count; ++i) {
        const int width = std::min<int>(kTaskButtonMaxWidth, area.right - x);
        if (width < theme::kSmallIcon * 2) {
            break;
        }
        rects.push_back(MakeRect(x, area.top, width, area.bottom - area.top));
        x += width + kTaskButtonGap;
    }
    return rects;
}

void ShellPainter::PaintTaskbar(bool bStartPressed) {
    m_canvas.ResetClip();
    const RECT bar = TaskbarRect();
    m_canvas.Fill(bar, theme::kFace);
    m_canvas.HLine(bar.left, bar.right, bar.top, theme::kLight3d);
    m_canvas.HLine(bar.left, bar.right, bar.top + 1, theme::kHighlight3d);

    const RECT start = StartButtonRect();
    CaptionButtonFace(m_canvas, start, bStartPressed);
    TextStyle bold;
    bold.face = Fonts::Face::Bold;
    bold.align = TextStyle::Align::Center;
    bold.valign = TextStyle::VAlign::Middle;
    bold.bPrefix = false;
    DrawText(m_canvas, m_fonts, "Start", start, bold);

    const auto icons = win32::driver::TrayIcons();
    const auto rects = TrayIconRects(icons.size());
    m_canvas.Frame(TrayRect(icons.size()), theme::kShadow3d, theme::kHighlight3d);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        m_windows.DrawIcon(icons[i].icon, rects[i].left, rects[i].top, theme::kSmallIcon);
    }
    m_canvas.VLine(start.right + kTaskButtonGap, start.top, start.bottom, theme::kShadow3d);
    m_canvas.VLine(start.right + kTaskButtonGap + 1, start.top, start.bottom, theme::kHighlight3d);
    PaintTaskButtons();
}

void ShellPainter::PaintTaskButtons() {
    const auto tasks = win32::driver::TaskbarWindows();
    const auto rects = TaskButtonRects(tasks.size(), win32::driver::TrayIcons().size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const auto& task = tasks[i];
        const RECT b = rects[i];
        const bool active = task.bActive;
        ClipScope clip(m_canvas, b);
        CaptionButtonFace(m_canvas, b, active);
        if (active) {
            for (int y = b.top + 2; y < b.bottom - 2; ++y) {
                for (int px = b.left + 2 + (y % 2); px < b.right - 2; px += 2) {
                    m_canvas.Point(px, y, theme::kHighlight3d);
                }
            }
        }
        int textLeft = b.left + 4;
        if (task.icon != nullptr) {
            m_windows.DrawIcon(task.icon, b.left + 4, b.top + 3, theme::kSmallIcon);
            textLeft += theme::kSmallIcon + 3;
        }
        TextStyle style;
        style.face = active ? Fonts::Face::Bold : Fonts::Face::Normal;
        style.valign = TextStyle::VAlign::Middle;
        style.bPrefix = false;
        style.bEllipsis = true;
        DrawText(m_canvas, m_fonts, m_windows.Utf8(task.text),
                 RECT{textLeft, b.top, b.right - 4, b.bottom}, style);
    }
}

void ShellPainter::PaintMenu(const win32::driver::OpenMenuInfo& view) {
    m_canvas.ResetClip();
    m_canvas.Fill(view.rect, theme::kFace);
    RaisedEdge(m_canvas, view.rect);
    // Items added while the menu is open have no place in it yet.
    for (std::size_t i = 0; i < view.items.size() && i < view.itemRects.size(); ++i) {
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

} // namespace frontend
