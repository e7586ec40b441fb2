/*
 * Draws the system's message icons from circles, triangles and single glyphs, so no bitmaps are
 * needed. DrawSystemIcon picks the shape by id and places it on a design grid of 32 units, scaled
 * by s to the wanted size. Each shape is built from back to front, so the order of the calls
 * matters: what comes later covers what came before.
 */
#include "frontend/desktop/SystemIcons.h"

#include <cmath>

namespace frontend {

namespace {

// Black with alpha 0x60, 96 of 255, so the background still shows through at more than half
// strength.
constexpr Color kShadow = 0x60000000;
constexpr Color kOutline = 0xFF000000;
constexpr Color kRed = 0xFFE01010;
constexpr Color kDarkRed = 0xFF800000;
constexpr Color kYellow = 0xFFFFE020;
constexpr Color kBlue = 0xFF1040C0;
constexpr Color kWhite = 0xFFFFFFFF;
constexpr double kDesignSize = 32.0;

// A thick line as two triangles.
void Bar(Canvas& canvas, double x0, double y0, double x1, double y1, double half, Color c) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The line's normal, scaled to half the thickness, moves each end to both sides. From (10, 10)
    // to (21, 21) with half = 1.8 it is about (-1.27, 1.27). The ends must differ, or len is 0 and
    // the division fails.
    const double nx = -dy / len * half;
    const double ny = dx / len * half;
    canvas.FillTriangle(x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, c);
    canvas.FillTriangle(x0 + nx, y0 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny, c);
}

// Centres the text on (cx, cy) by its measured size. Only the centre follows the icon's scale; the
// glyph's own size does not. A width of 6 around cx = 15.5 starts at 12.5, rounded to 13.
void CenteredGlyph(Canvas& canvas, Fonts& fonts, const char* text, double cx, double cy, Color c) {
    const int w = fonts.Width(Fonts::Face::Glyph, text);
    const int h = fonts.Height(Fonts::Face::Glyph);
    fonts.Draw(canvas, Fonts::Face::Glyph, text, static_cast<int>(std::lround(cx - w / 2.0)),
               static_cast<int>(std::lround(cy - h / 2.0)), c);
}

// The white disc is one unit smaller than the black one, which leaves a rim. The last white
// triangle begins inside the disc and crosses that rim, which opens the balloon into its tail.
void Balloon(Canvas& canvas, double x, double y, double s) {
    canvas.FillCircle(x + 17 * s, y + 15 * s, 13 * s, kShadow);
    canvas.FillTriangle(x + 8 * s, y + 22 * s, x + 16 * s, y + 26 * s, x + 7 * s, y + 31 * s,
                        kOutline);
    canvas.FillCircle(x + 15 * s, y + 13 * s, 13 * s, kOutline);
    canvas.FillCircle(x + 15 * s, y + 13 * s, 12 * s, kWhite);
    canvas.FillTriangle(x + 9 * s, y + 22 * s, x + 15 * s, y + 24 * s, x + 8.5 * s, y + 29 * s,
                        kWhite);
}

} // namespace

void DrawSystemIcon(Canvas& canvas, Fonts& fonts, unsigned id, int x, int y, int size) {
    // kDesignSize is a double, so size 16 gives 0.5; an integer division would give 0.
    const double s = size / kDesignSize;
    switch (id) {
    case kIconHand:
        canvas.FillCircle(x + 17 * s, y + 17 * s, 14.5 * s, kShadow);
        // The darker disc is one unit larger than the red one and stays visible as its edge.
        canvas.FillCircle(x + 15.5 * s, y + 15.5 * s, 14.5 * s, kDarkRed);
        canvas.FillCircle(x + 15.5 * s, y + 15.5 * s, 13.5 * s, kRed);
        Bar(canvas, x + 10 * s, y + 10 * s, x + 21 * s, y + 21 * s, 1.8 * s, kWhite);
        Bar(canvas, x + 21 * s, y + 10 * s, x + 10 * s, y + 21 * s, 1.8 * s, kWhite);
        break;
    case kIconExclamation:
        canvas.FillTriangle(x + 17.5 * s, y + 3 * s, x + 32 * s, y + 31 * s, x + 3 * s, y + 31 * s,
                            kShadow);
        canvas.FillTriangle(x + 15.5 * s, y + 1 * s, x + 30.5 * s, y + 29 * s, x + 0.5 * s,
                            y + 29 * s, kOutline);
        canvas.FillTriangle(x + 15.5 * s, y + 3.5 * s, x + 28.5 * s, y + 28 * s, x + 2.5 * s,
                            y + 28 * s, kYellow);
        CenteredGlyph(canvas, fonts, "!", x + 15.5 * s, y + 18 * s, kOutline);
        break;
    case kIconAsterisk:
        Balloon(canvas, x, y, s);
        CenteredGlyph(canvas, fonts, "i", x + 15 * s, y + 13 * s, kBlue);
        break;
    case kIconQuestion:
        Balloon(canvas, x, y, s);
        CenteredGlyph(canvas, fonts, "?", x + 15 * s, y + 13 * s, kBlue);
        break;
    default: {
        // A plain window.
        const RECT frame = MakeRect(x + static_cast<int>(3 * s), y + static_cast<int>(5 * s),
                                    static_cast<int>(26 * s), static_cast<int>(22 * s));
        canvas.Fill(frame, kOutline);
        canvas.Fill(Inset(frame, 1), kWhite);
        // The title band, inside the black frame and over the white: at size 32 it runs from
        // frame.top + 1 to frame.top + 5.
        canvas.Fill(RECT{frame.left + 1, frame.top + 1, frame.right - 1,
                         frame.top + static_cast<int>(5 * s)},
                    kBlue);
        break;
    }
    }
}

} // namespace frontend
