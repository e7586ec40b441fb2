// The parts of the screen that belong to the system rather than to a window: the desktop,
// the taskbar with its notification area, and an open pop-up menu (the program's or a
// system menu).
#pragma once

#include "frontend/desktop/WindowPainter.h"
#include "platform/win32/driver.h"

#include <string>
#include <vector>

namespace frontend {

class ShellPainter {
public:
    ShellPainter(Canvas& canvas, Fonts& fonts, WindowPainter& windows);

    void PaintDesktop();
    // The task buttons show the windows of `windows` (driver::ScreenWindows) that have a
    // caption, and minimised ones from TopLevelWindows.
    // The Start button shows pressed while its menu is open.
    void PaintTaskbar(bool bStartPressed);
    // Where the notification area shows each icon of driver::TrayIcons(), in that order.
    static std::vector<RECT> TrayIconRects(std::size_t count);
    static RECT TaskbarRect();
    static RECT StartButtonRect();
    // Where the task buttons of driver::TaskbarWindows() sit, in that order; fewer rects
    // than windows when the taskbar is full.
    static std::vector<RECT> TaskButtonRects(std::size_t count, std::size_t trayIcons);

    // The open pop-up menu where the window layer placed it, its hot item highlighted.
    void PaintMenu(const win32::driver::OpenMenuInfo& menu);

private:
    static RECT TrayRect(std::size_t trayIcons);
    void PaintTaskButtons();

    Canvas& m_canvas;
    Fonts& m_fonts;
    WindowPainter& m_windows;
};

} // namespace frontend
