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
    // The taskbar as the window layer lays it out: the Start button, the task buttons and
    // the notification area's icons.
    void PaintTaskbar(const win32::driver::TaskbarView& view);

    // The open pop-up menu where the window layer placed it, its hot item highlighted.
    void PaintMenu(const win32::driver::OpenMenuInfo& menu);

private:
    void PaintTaskButton(const win32::driver::TaskButtonView& button);

    Canvas& m_canvas;
    Fonts& m_fonts;
    WindowPainter& m_windows;
};

} // namespace frontend
