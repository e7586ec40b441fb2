// How the canvas sits in the host window: scaled by one factor to fit, centred, and drawn
// with a smooth filter so text stays readable at any size; and the way back from a point
// in the window to the canvas pixel shown there, so clicks land where they are seen.
#pragma once

#include "frontend/desktop/Theme.h"

#include <cstdint>
#include <vector>

namespace frontend {

struct ViewFit {
    int canvasWidth = 0;
    int canvasHeight = 0;
    // Where the canvas is shown in the window, in window pixels.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool IsIdentity() const {
        return left == 0 && top == 0 && width == canvasWidth && height == canvasHeight;
    }
};

// The largest picture of the canvas that fits the window, keeping its proportions.
ViewFit FitCanvas(int canvasWidth, int canvasHeight, int windowWidth, int windowHeight);

// The canvas pixel shown under the window pixel (x, y); points outside the picture map
// outside the canvas.
struct CanvasPoint {
    int x;
    int y;
};
CanvasPoint WindowToCanvas(const ViewFit& fit, int x, int y);

// The window size to open with: the canvas as it is when it fits the usable area of the
// host's screen (less what the window's frame takes), else scaled down to fit.
struct Size {
    int width;
    int height;
};
Size InitialWindowSize(int canvasWidth, int canvasHeight, int usableWidth, int usableHeight);

// Draws the canvas `src` scaled into the `fit` rectangle of `dst` (rows `dstPitch` pixels
// apart) with a tent filter: bilinear when enlarging, averaging the covered pixels when
// shrinking.
void ScaleSmooth(const Color* src, const ViewFit& fit, Color* dst, int dstPitch);

} // namespace frontend
