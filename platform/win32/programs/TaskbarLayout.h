// Where the parts of the shell's taskbar sit on the screen: the bar along the bottom, the
// Start button at its left, the notification area at its right with the icons lined up
// from the right, and the task buttons between them. The taskbar's windows are placed by it
// and front ends draw from it (driver::Taskbar), so both agree to the pixel.
#pragma once

#include "platform/win32/winuser.h"

#include <cstddef>
#include <vector>

namespace win32 {

struct TaskbarLayout {
    RECT bar{};
    RECT start{};
    // The etched line right of the Start button, two pixels wide.
    RECT divider{};
    // Where the task buttons line up, and each button, in the order of the windows.
    RECT tasks{};
    std::vector<RECT> buttons; // fewer than asked for when the bar is full
    // The notification area's frame, and each icon, in the order of the icons.
    RECT tray{};
    std::vector<RECT> icons;
};

TaskbarLayout LayOutTaskbarFor(std::size_t taskButtons, std::size_t trayIcons);

} // namespace win32
