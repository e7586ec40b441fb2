// Read-only looks at the window layer for drawing and hit testing: the built-in controls
// are asked for their state through their class procedure directly, so no subclassing
// procedure of the program runs while the screen is drawn.
#pragma once

#include "platform/display/sdl/Canvas.h"
#include "platform/win32/Desktop.h"

#include <string>
#include <vector>

namespace display {

bool ClassIs(const win32::Window& w, const char* name);
// The built-in class procedure's answer; 0 for windows of other classes.
LRESULT QueryControl(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
std::vector<std::string> ComboItems(HWND combo);
int ComboSelection(HWND combo);

// A visible top-level window that is not minimised or hidden away.
bool IsDrawnTopLevel(const win32::Window& w);

// The parts of a caption bar, on the screen.
struct CaptionLayout {
    bool bHasCaption = false;
    RECT bar{};
    RECT icon{}; // empty when the caption shows no icon
    RECT minimize{};
    RECT maximize{};
    RECT close{};
    bool bMinMax = false; // minimize and maximize buttons are drawn (one may be greyed)
};
CaptionLayout CaptionLayoutOf(const win32::Window& w);
// The icon a caption bar shows: the small icon, else the big one; null when none.
HICON CaptionIconOf(const win32::Window& w);

// The client area of a window on the screen.
RECT ClientRectOnScreen(const win32::Window& w);

// The frontmost drawn window (a top-level window or a descendant that takes the mouse)
// under a screen point, or null.
HWND WindowAt(POINT screen);

} // namespace display
