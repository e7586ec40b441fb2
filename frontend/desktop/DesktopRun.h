// What the parts of the interactive desktop share about its run.
#pragma once

#include "frontend/desktop/Theme.h"
#include "platform/win32/driver.h"

#include <cstdint>
#include <limits>

namespace frontend {

// Thrown out of the program's wait to end the run: the window was closed, the screenshot
// was taken or the screenshot script is over.
struct EndOfRun {
    int code;
};

// The longest SDL can wait for an event at once: no deadline.
constexpr std::uint64_t kNoDeadlineMs = std::numeric_limits<int>::max();

// The simulated screen and the disk panel beside it.
constexpr int kCanvasWidth = win32::ScreenMetrics::kWidth + theme::kPanelWidth;
constexpr int kCanvasHeight = win32::ScreenMetrics::kHeight;

} // namespace frontend
