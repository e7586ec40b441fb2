// The parts of the screen that belong to the system rather than to a window: the desktop,
// the taskbar with its notification area, and an open pop-up menu (the program's or a
// system menu).
#pragma once

#include "platform/display/sdl/WindowPainter.h"
#include "platform/win32/driver.h"

#include <string>
#include <vector>

namespace display {

class ShellPainter {
public:
    ShellPainter(Canvas& canvas, Fonts& fonts, WindowPainter& windows);

    void PaintDesktop();
    // The task buttons show the windows of `windows` (driver::ScreenWindows) that have a
    // caption, and minimised ones from TopLevelWindows.
    void PaintTaskbar();
    // Where the notification area shows each icon of driver::TrayIcons(), in that order.
    static std::vector<RECT> TrayIconRects(std::size_t count);
    static RECT TaskbarRect();

    // The open pop-up menu where the window layer placed it, its hot item highlighted.
    void PaintMenu(const win32::driver::OpenMenuInfo& menu);

private:
    void PaintTaskButtons(RECT area);

    Canvas& m_canvas;
    Fonts& m_fonts;
    WindowPainter& m_windows;
};

} // namespace display
