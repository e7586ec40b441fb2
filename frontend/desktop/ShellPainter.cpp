/*
 * Paints the system's share of the simulated screen onto the canvas, over whatever is there
 * already. PaintDesktop fills the whole screen and so has to come before the windows, with the
 * taskbar and then the menu on top of them. The bar, button, icon and menu rectangles come ready
 * from the window layer's views; only small insets are worked out here. Icons and text conversion
 * are borrowed from the WindowPainter.
 */
#include "frontend/desktop/ShellPainter.h"

#include "frontend/desktop/TextBox.h"

namespace frontend {

namespace {

// Splits a menu label at its first tab: "E&xit\tAlt+F4" returns "E&xit" and puts "Alt+F4" in
// `accelerator`. Without a tab the accelerator is emptied, so the caller can test it either way.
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

void ShellPainter::PaintDesktop() {
    // A clip left over from earlier painting would cut the fill short.
    m_canvas.ResetClip();
    m_canvas.Fill(RECT{0, 0, win32::ScreenMetrics::kWidth, win32::ScreenMetrics::kHeight},
                  theme::kDesktop);
}

void ShellPainter::PaintTaskbar(const win32::driver::TaskbarView& view) {
    m_canvas.ResetClip();
    const RECT bar = view.bar;
    m_canvas.Fill(bar, theme::kFace);
    m_canvas.HLine(bar.left, bar.right, bar.top, theme::kLight3d);
    m_canvas.HLine(bar.left, bar.right, bar.top + 1, theme::kHighlight3d);

    const RECT start = view.start;
    CaptionButtonFace(m_canvas, start, view.bStartPressed);
    TextStyle bold;
    bold.face = Fonts::Face::Bold;
    bold.align = TextStyle::Align::Center;
    bold.valign = TextStyle::VAlign::Middle;
    bold.bPrefix = false;
    DrawText(m_canvas, m_fonts, "Start", start, bold);

    // Dark above and light below make the notification area look sunken.
    m_canvas.Frame(view.tray, theme::kShadow3d, theme::kHighlight3d);
    for (const auto& icon : view.icons) {
        m_windows.DrawIcon(icon.icon.icon, icon.rect.left, icon.rect.top, theme::kSmallIcon);
    }
    const RECT divider = view.divider;
    // A dark line with a light one right beside it reads as a groove.
    m_canvas.VLine(divider.left, divider.top, divider.bottom, theme::kShadow3d);
    m_canvas.VLine(divider.left + 1, divider.top, divider.bottom, theme::kHighlight3d);
    for (const auto& button : view.buttons) {
        PaintTaskButton(button);
    }
}

void ShellPainter::PaintTaskButton(const win32::driver::TaskButtonView& button) {
    const auto& task = button.task;
    const RECT b = button.rect;
    const bool active = task.bActive;
    // Keeps the face, icon and text of a narrow button from running over its neighbours.
    ClipScope clip(m_canvas, b);
    CaptionButtonFace(m_canvas, b, active);
    if (active) {
        // The active button gets a chequered face: every second pixel is lit, shifted by one on
        // odd rows. With b.left at 10, even rows start at x = 12 and odd rows at 13. The inset of
        // 2 spares the button's edge.
        for (int y = b.top + 2; y < b.bottom - 2; ++y) {
            for (int px = b.left + 2 + (y % 2); px < b.right - 2; px += 2) {
                m_canvas.Point(px, y, theme::kHighlight3d);
            }
        }
    }
    // The text starts where the icon would; with an icon it moves right by the icon's width and a
    // gap of 3.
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

void ShellPainter::PaintMenu(const win32::driver::OpenMenuInfo& view) {
    m_canvas.ResetClip();
    m_canvas.Fill(view.rect, theme::kFace);
    RaisedEdge(m_canvas, view.rect);
    // Items added while the menu is open have no place in it yet.
    for (std::size_t i = 0; i < view.items.size() && i < view.itemRects.size(); ++i) {
        const auto& item = view.items[i];
        const RECT r = view.itemRects[i];
        if (item.bSeparator) {
            // Centres the two-row groove: an item from 40 to 48 gives y = 43, so the lines lie on
            // rows 43 and 44.
            const int y = (r.top + r.bottom) / 2 - 1;
            m_canvas.HLine(r.left + 1, r.right - 1, y, theme::kShadow3d);
            m_canvas.HLine(r.left + 1, r.right - 1, y + 1, theme::kHighlight3d);
            continue;
        }
        // Compared as signed numbers, so a negative `hot` matches no item.
        const bool hot = static_cast<int>(i) == view.hot;
        if (hot) {
            m_canvas.Fill(r, theme::kSelection);
        }
        std::string accel;
        const std::string text = MnemonicText(m_windows.Utf8(item.text), &accel);
        TextStyle style;
        style.valign = TextStyle::VAlign::Middle;
        style.color = hot ? theme::kSelectionText : theme::kText;
        // A greyed item is embossed on the plain face, but drawn in flat grey on the selection
        // colour. Greyed items do take the highlight.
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
        // The accelerator shares the label's box, aligned to its right edge. It reuses the label's
        // style, so colour and embossing carry over and both halves look alike.
        if (!accel.empty()) {
            style.align = TextStyle::Align::Right;
            style.bPrefix = false;
            DrawText(m_canvas, m_fonts, accel, textBox, style);
        }
    }
}

} // namespace frontend
