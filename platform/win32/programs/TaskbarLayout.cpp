/*
 * Computes the screen rectangles of the taskbar's parts from two counts alone, with no state kept
 * between calls. The bar, Start button and divider are fixed; the notification area grows
 * leftwards with its icons, and the task buttons share what lies between.
 */
#include "platform/win32/programs/TaskbarLayout.h"

#include "platform/win32/driver.h"

#include <algorithm>

namespace win32 {

namespace {

constexpr int kStartButtonWidth = 56;
constexpr int kTaskButtonMaxWidth = 160;
constexpr int kTaskButtonGap = 3;
constexpr int kDividerWidth = 2;
constexpr int kTaskbarPadding = 2;
constexpr int kTaskbarInnerHeight = 22;
constexpr int kTrayIconPitch = 22;
constexpr int kTrayPaddingLeft = 8;
constexpr int kTrayRightMargin = 3;
constexpr int kIcon = ScreenMetrics::kSmallIcon;

RECT Sized(int left, int top, int width, int height) {
    return RECT{left, top, left + width, top + height};
}

std::vector<RECT> TrayIconRects(std::size_t count) {
    // The first icon sits where the window layer puts the pointer of a tray click; more
    // icons line up to its left.
    std::vector<RECT> rects;
    for (std::size_t i = 0; i < count; ++i) {
        const int cx = ScreenMetrics::kTrayPoint.x - static_cast<int>(i) * kTrayIconPitch;
        rects.push_back(
            Sized(cx - kIcon / 2, ScreenMetrics::kTrayPoint.y - kIcon / 2, kIcon, kIcon));
    }
    return rects;
}

std::vector<RECT> TaskButtonRects(const RECT& area, std::size_t count) {
    std::vector<RECT> rects;
    int x = area.left;
    for (std::size_t i = 0; i < count; ++i) {
        // A button takes the full width or whatever is left: in an area 400 wide two take 160
        // each, and the third has 400 - 326 = 74.
        const int width = std::min<int>(kTaskButtonMaxWidth, area.right - x);
        // Too narrow for a button, so the row ends here. The rectangles made still match the first
        // windows in order.
        if (width < kIcon * 2) {
            break;
        }
        rects.push_back(Sized(x, area.top, width, area.bottom - area.top));
        x += width + kTaskButtonGap;
    }
    return rects;
}

} // namespace

TaskbarLayout LayOutTaskbarFor(std::size_t taskButtons, std::size_t trayIcons) {
    TaskbarLayout layout;
    layout.bar = RECT{0, ScreenMetrics::kHeight - ScreenMetrics::kTaskbarHeight,
                      ScreenMetrics::kWidth, ScreenMetrics::kHeight};
    const int top = layout.bar.top + (ScreenMetrics::kTaskbarHeight - kTaskbarInnerHeight) / 2 + 1;
    layout.start = Sized(kTaskbarPadding, top, kStartButtonWidth, kTaskbarInnerHeight);
    // The divider covers 61 to 63, so the task area starts at 66.
    layout.divider = Sized(layout.start.right + kTaskButtonGap, layout.start.top, kDividerWidth,
                           kTaskbarInnerHeight);
    layout.icons = TrayIconRects(trayIcons);
    // The last icon is the leftmost, so the frame starts from it.
    const int trayLeft = (layout.icons.empty() ? ScreenMetrics::kTrayPoint.x
                                               : static_cast<int>(layout.icons.back().left)) -
                         kTrayPaddingLeft;
    layout.tray =
        RECT{trayLeft, top, ScreenMetrics::kWidth - kTrayRightMargin, top + kTaskbarInnerHeight};
    // Needs the tray's left edge, so the tray has to be placed first and the buttons last.
    layout.tasks = RECT{layout.divider.right + kTaskButtonGap, top,
                        layout.tray.left - kTaskButtonGap, top + kTaskbarInnerHeight};
    layout.buttons = TaskButtonRects(layout.tasks, taskButtons);
    return layout;
}

} // namespace win32
