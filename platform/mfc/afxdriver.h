// What a front end asks of the class library's objects: which image set a bitmap button
// holds. The program itself never includes this.
#pragma once

#include "platform/win32/winuser.h"

#include <optional>

namespace afx::driver {

struct BitmapButtonImages {
    UINT normal; // resource numbers; 0 for an image left out
    UINT selected;
    UINT focus;
    UINT disabled;
};

// The images of the bitmap button bound to the window; nothing for other windows.
std::optional<BitmapButtonImages> BitmapButtonImagesOf(HWND hwnd);

} // namespace afx::driver
