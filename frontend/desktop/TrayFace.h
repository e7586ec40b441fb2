// The picture of the icon docked in an X system tray, drawn at the size the tray gives:
// what it shows, and the window's shape (the pixels kept; around them the tray's own
// background shows) as the X server takes it.
#pragma once

#include "frontend/desktop/Canvas.h"

#include <vector>

namespace frontend {

struct TrayFace {
    Canvas canvas;
    std::vector<bool> opaque; // row by row
};

// The icon fitted to `width` x `height`, centred, over the background, and its pixels
// opaque enough to keep; a null picture gives the background alone, all of it kept.
TrayFace ComposeTrayFace(const Image* picture, int width, int height);

// The pixels set in `set` (row by row, `width` wide) as the bytes of an X bitmap: rows
// padded to whole bytes, the leftmost pixel of each byte in its lowest bit.
std::vector<unsigned char> ShapeBitmap(int width, int height, const std::vector<bool>& set);

} // namespace frontend
