/*
 * Draws shapes and images in software into an array of 32-bit pixels, with alpha in the top byte.
 * Solid drawing (lines, frames, gradients) ends in Fill or Point, which overwrite pixels; images,
 * circles and triangles end in Blend, which mixes with what is there. All three keep to the clip
 * rectangle, so callers may pass shapes that hang over the edge. Rectangles are half-open: right
 * and bottom lie just outside.
 */
#include "frontend/desktop/Canvas.h"

#include <algorithm>
#include <cmath>

namespace frontend {

namespace {

// Samples per pixel side when anti-aliasing shapes.
constexpr int kSubSamples = 4;

unsigned Channel(Color c, int shift) {
    return (c >> shift) & 0xFFu;
}

// Weighs the two colours by alpha out of 255, and adding 127 rounds to the nearest value. Channels
// of 100 under 200 at alpha 128 give (25600 + 12700 + 127) / 255 = 150. The result is opaque
// whatever alpha the inputs carry.
Color Mix(Color under, Color over, unsigned alpha) {
    auto mix = [&](int shift) {
        const unsigned a = Channel(under, shift);
        const unsigned b = Channel(over, shift);
        return ((b * alpha + a * (255 - alpha) + 127) / 255) << shift;
    };
    return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

} // namespace

RECT MakeRect(int left, int top, int width, int height) {
    return RECT{left, top, left + width, top + height};
}

RECT Inset(RECT r, int by) {
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

RECT Intersect(RECT a, RECT b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet would give a negative size; they collapse to an empty one
    // instead, so loops over the result do nothing.
    if (r.right < r.left) {
        r.right = r.left;
    }
    if (r.bottom < r.top) {
        r.bottom = r.top;
    }
    return r;
}

bool IsEmptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

bool Contains(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

Canvas::Canvas(int width, int height)
    : m_width(width), m_height(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u),
      m_clip{0, 0, width, height} {
}

void Canvas::Reshape(RECT area) {
    m_origin = POINT{area.left, area.top};
    // A reversed area counts as empty: a negative size turned into size_t would ask for a huge
    // buffer.
    m_width = std::max(0, static_cast<int>(area.right - area.left));
    m_height = std::max(0, static_cast<int>(area.bottom - area.top));
    m_pixels.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height),
                    0xFF000000u);
    m_clip = Area();
}

// Outside the area the answer is 0, fully transparent, which differs from the opaque black that
// pixels start with.
Color Canvas::At(int x, int y) const {
    if (!Contains(Area(), x, y)) {
        return 0;
    }
    return m_pixels[IndexOf(x, y)];
}

// The clip can only shrink here, since the new rectangle is cut to the current one. Going back to
// a wider clip takes ResetClip.
void Canvas::SetClip(RECT r) {
    m_clip = Intersect(m_clip, r);
}

void Canvas::ResetClip() {
    m_clip = Area();
}

void Canvas::Fill(RECT r, Color c) {
    // Clipping comes before the row pointer is formed, so the fill below needs no check for each
    // pixel.
    r = Intersect(r, m_clip);
    for (int y = r.top; y < r.bottom; ++y) {
        Color* row = m_pixels.data() + IndexOf(r.left, y);
        std::fill(row, row + (r.right - r.left), c);
    }
}

void Canvas::Point(int x, int y, Color c) {
    if (Contains(m_clip, x, y)) {
        m_pixels[IndexOf(x, y)] = c;
    }
}

void Canvas::HLine(int x0, int x1, int y, Color c) {
    Fill(RECT{x0, y, x1, y + 1}, c);
}

void Canvas::VLine(int x, int y0, int y1, Color c) {
    Fill(RECT{x, y0, x + 1, y1}, c);
}

void Canvas::Frame(RECT r, Color topLeft, Color bottomRight) {
    if (IsEmptyRect(r)) {
        return;
    }
    // The first two lines stop one pixel short, which leaves the top right and bottom left corners
    // to the second colour. In a 4 by 4 frame at 0,0 the top line covers x 0 to 2 and the bottom
    // line x 0 to 3.
    HLine(r.left, r.right - 1, r.top, topLeft);
    VLine(r.left, r.top, r.bottom - 1, topLeft);
    HLine(r.left, r.right, r.bottom - 1, bottomRight);
    VLine(r.right - 1, r.top, r.bottom, bottomRight);
}

void Canvas::DottedFrame(RECT r, Color c) {
    for (int x = r.left; x < r.right; x += 2) {
        Point(x, r.top, c);
        Point(x, r.bottom - 1, c);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        Point(r.left, y, c);
        Point(r.right - 1, y, c);
    }
}

void Canvas::Gradient(RECT r, Color from, Color to) {
    // Dividing by one less than the column count makes the last column reach the end colour
    // exactly: five columns get 0, 63, 127, 191 and 255. The floor of 1 prevents a division by
    // zero for a single column.
    const int width = std::max(1, static_cast<int>(r.right - r.left - 1));
    for (int x = r.left; x < r.right; ++x) {
        const unsigned t = static_cast<unsigned>((x - r.left) * 255 / width);
        VLine(x, r.top, r.bottom, Mix(from, to, t));
    }
}

void Canvas::Blend(int x, int y, Color c, unsigned coverage) {
    if (!Contains(m_clip, x, y) || coverage == 0) {
        return;
    }
    Color& p = m_pixels[IndexOf(x, y)];
    // The colour's own alpha is scaled by the coverage: 128 with a coverage of 128 gives 64.
    const unsigned alpha = Channel(c, 24) * coverage / 255;
    p = alpha >= 255 ? (c | 0xFF000000u) : Mix(p, c, alpha);
}

void Canvas::Draw(const Image& image, int x, int y) {
    // Clipping the target first also keeps px - x and py - y within the image's width and height.
    const RECT area = Intersect(MakeRect(x, y, image.width, image.height), m_clip);
    for (int py = area.top; py < area.bottom; ++py) {
        for (int px = area.left; px < area.right; ++px) {
            const Color c = image.At(px - x, py - y);
            Blend(px, py, c, 255);
        }
    }
}

void Canvas::DrawMonochromeShadow(const Image& image, int x, int y, Color c) {
    const RECT area = Intersect(MakeRect(x, y, image.width, image.height), m_clip);
    for (int py = area.top; py < area.bottom; ++py) {
        for (int px = area.left; px < area.right; ++px) {
            // Only the image's alpha is used, as coverage for the one colour, so the shadow takes
            // the image's outline and none of its colours.
            const unsigned alpha = Channel(image.At(px - x, py - y), 24);
            Blend(px, py, c, alpha);
        }
    }
}

void Canvas::FillCircle(double cx, double cy, double radius, Color c) {
    const int x0 = static_cast<int>(std::floor(cx - radius));
    const int x1 = static_cast<int>(std::ceil(cx + radius));
    const int y0 = static_cast<int>(std::floor(cy - radius));
    const int y1 = static_cast<int>(std::ceil(cy + radius));
    const double r2 = radius * radius;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSubSamples; ++sy) {
                for (int sx = 0; sx < kSubSamples; ++sx) {
                    // Samples sit at the centres of a 4 by 4 grid in the pixel, at offsets 0.125,
                    // 0.375, 0.625 and 0.875. The number inside becomes the coverage: 8 of 16
                    // gives 127, and all 16 give 255.
                    const double dx = x + (sx + 0.5) / kSubSamples - cx;
                    const double dy = y + (sy + 0.5) / kSubSamples - cy;
                    inside += dx * dx + dy * dy <= r2 ? 1 : 0;
                }
            }
            Blend(x, y, c, static_cast<unsigned>(inside * 255 / (kSubSamples * kSubSamples)));
        }
    }
}

void Canvas::FillTriangle(double x0, double y0, double x1, double y1, double x2, double y2,
                          Color c) {
    // The cross product of the edge and the line to the point; its sign tells on which side of the
    // edge the point lies.
    auto edge = [](double ax, double ay, double bx, double by, double px, double py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    const double area = edge(x0, y0, x1, y1, x2, y2);
    const int left = static_cast<int>(std::floor(std::min({x0, x1, x2})));
    const int right = static_cast<int>(std::ceil(std::max({x0, x1, x2})));
    const int top = static_cast<int>(std::floor(std::min({y0, y1, y2})));
    const int bottom = static_cast<int>(std::ceil(std::max({y0, y1, y2})));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSubSamples; ++sy) {
                for (int sx = 0; sx < kSubSamples; ++sx) {
                    const double px = x + (sx + 0.5) / kSubSamples;
                    const double py = y + (sy + 0.5) / kSubSamples;
                    // Dividing by the signed area cancels the winding, so the corners may come in
                    // either order. For (0,0), (4,0), (0,4) the area is 16, and with two corners
                    // swapped it is -16, but inside points give positive quotients both times.
                    const double a = edge(x0, y0, x1, y1, px, py) / area;
                    const double b = edge(x1, y1, x2, y2, px, py) / area;
                    const double d = edge(x2, y2, x0, y0, px, py) / area;
                    // Points exactly on an edge count as inside.
                    inside += a >= 0 && b >= 0 && d >= 0 ? 1 : 0;
                }
            }
            Blend(x, y, c, static_cast<unsigned>(inside * 255 / (kSubSamples * kSubSamples)));
        }
    }
}

} // namespace frontend
