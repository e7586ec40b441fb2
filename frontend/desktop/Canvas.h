// A picture in memory that the desktop is drawn into: 32-bit pixels (0xAARRGGBB), a clip
// rectangle, and the few shapes the classic look is made of. The window shows it and
// screenshots save it, so both see the same pixels.
#pragma once

#include "frontend/desktop/Theme.h"
#include "platform/win32/driver.h"

#include <cstdint>
#include <vector>

namespace frontend {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels; // row by row from the top; alpha 0 is transparent

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    Color At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

RECT MakeRect(int left, int top, int width, int height);
RECT Inset(RECT r, int by);
RECT Intersect(RECT a, RECT b);
bool IsEmptyRect(const RECT& r);
bool Contains(const RECT& r, int x, int y);

// Its points are the screen's: a canvas of the whole screen starts at 0,0; one that holds a
// single window (a host window of its own) starts at the window's corner.
class Canvas {
public:
    Canvas(int width, int height);

    // Now holds the part `area` of the screen (its contents are undefined until painted).
    void Reshape(RECT area);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Color* Pixels() { return m_pixels.data(); }
    const Color* Pixels() const { return m_pixels.data(); }
    Color At(int x, int y) const;

    RECT Clip() const { return m_clip; }
    // Clips to `r` within the current clip.
    void SetClip(RECT r);
    void ResetClip();

    void Fill(RECT r, Color c);
    void Point(int x, int y, Color c);
    void HLine(int x0, int x1, int y, Color c); // x1 excluded
    void VLine(int x, int y0, int y1, Color c); // y1 excluded
    // A one-pixel frame: top and left in `topLeft`, bottom and right in `bottomRight`.
    void Frame(RECT r, Color topLeft, Color bottomRight);
    // The dotted frame of the keyboard focus.
    void DottedFrame(RECT r, Color c);
    // Left to right from `from` to `to`.
    void Gradient(RECT r, Color from, Color to);
    // Blends with the pixels' alpha.
    void Draw(const Image& image, int x, int y);
    // The image at half strength over what is there (a pressed or disabled look).
    void DrawMonochromeShadow(const Image& image, int x, int y, Color c);
    // Anti-aliased shapes for the system icons.
    void FillCircle(double cx, double cy, double radius, Color c);
    void FillTriangle(double x0, double y0, double x1, double y1, double x2, double y2, Color c);
    // Blends `c` with its own alpha scaled by `coverage` (0..255).
    void Blend(int x, int y, Color c, unsigned coverage);

private:
    std::size_t IndexOf(int x, int y) const {
        return static_cast<std::size_t>(y - m_origin.y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x - m_origin.x);
    }
    RECT Area() const {
        return RECT{m_origin.x, m_origin.y, m_origin.x + m_width, m_origin.y + m_height};
    }

    int m_width;
    int m_height;
    POINT m_origin{0, 0};
    std::vector<Color> m_pixels;
    RECT m_clip;
};

// Keeps a clip for a scope and restores the previous one.
class ClipScope {
public:
    ClipScope(Canvas& canvas, RECT r) : m_canvas(canvas), m_saved(canvas.Clip()) {
        canvas.SetClip(r);
    }
    ~ClipScope() {
        m_canvas.ResetClip();
        m_canvas.SetClip(m_saved);
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    Canvas& m_canvas;
    RECT m_saved;
};

} // namespace frontend
