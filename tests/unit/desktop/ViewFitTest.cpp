// The canvas in a window of another size: where it is shown, which canvas pixel a click
// lands on, and that thin strokes survive the scaling.
#include "frontend/desktop/ViewFit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using frontend::CanvasPoint;
using frontend::Color;
using frontend::FitCanvas;
using frontend::ViewFit;
using frontend::WindowToCanvas;

constexpr int kCanvasWidth = 1264;
constexpr int kCanvasHeight = 768;

struct WindowCase {
    const char* what;
    int width;
    int height;
};

const WindowCase kWindows[] = {
    {"the canvas's own size", kCanvasWidth, kCanvasHeight},
    {"twice the size", 2 * kCanvasWidth, 2 * kCanvasHeight},
    {"half the size", kCanvasWidth / 2, kCanvasHeight / 2},
    {"a 1366 x 728 screen's room (bands at the sides)", 1350, 688},
    {"wider than the canvas's proportions", 1600, 768},
    {"taller than the canvas's proportions", 1264, 1000},
    {"an odd fractional size", 1001, 613},
    {"a tiny window", 100, 61},
};

TEST(ViewFit, PictureFitsTheWindowCentredWithTheCanvasProportions) {
    for (const WindowCase& c : kWindows) {
        const ViewFit fit = FitCanvas(kCanvasWidth, kCanvasHeight, c.width, c.height);
        EXPECT_TRUE(fit.width == c.width || fit.height == c.height) << c.what;
        EXPECT_LE(fit.left + fit.width, c.width) << c.what;
        EXPECT_LE(fit.top + fit.height, c.height) << c.what;
        EXPECT_LE(std::abs(2 * fit.left + fit.width - c.width), 1) << c.what;
        EXPECT_LE(std::abs(2 * fit.top + fit.height - c.height), 1) << c.what;
        // Proportions kept to within a pixel.
        EXPECT_NEAR(static_cast<double>(fit.width) * kCanvasHeight / kCanvasWidth, fit.height, 1.0)
            << c.what;
    }
    EXPECT_TRUE(FitCanvas(kCanvasWidth, kCanvasHeight, kCanvasWidth, kCanvasHeight).IsIdentity());
}

// Along one axis: every window pixel of the picture maps to a canvas pixel it shows (one
// its footprint on the canvas covers), in order, from the start of the canvas to its end;
// pixels beside the picture map outside it.
void CheckAxis(const WindowCase& c, bool horizontal) {
    const ViewFit fit = FitCanvas(kCanvasWidth, kCanvasHeight, c.width, c.height);
    const int start = horizontal ? fit.left : fit.top;
    const int shown = horizontal ? fit.width : fit.height;
    const int size = horizontal ? kCanvasWidth : kCanvasHeight;
    auto at = [&](int v) {
        const CanvasPoint p =
            horizontal ? WindowToCanvas(fit, v, fit.top) : WindowToCanvas(fit, fit.left, v);
        return horizontal ? p.x : p.y;
    };
    const std::string what = std::string(c.what) + (horizontal ? ", across" : ", down");
    EXPECT_LT(at(start - 1), 0) << what;
    EXPECT_GE(at(start + shown), size) << what;
    for (int v = start; v < start + shown; ++v) {
        // The footprint [first, last] of window pixel v, in whole canvas pixels.
        const long long from = static_cast<long long>(v - start) * size;
        const long long to = static_cast<long long>(v - start + 1) * size;
        const int first = static_cast<int>(from / shown);
        const int last = static_cast<int>((to + shown - 1) / shown) - 1;
        ASSERT_GE(at(v), first) << what << " at " << v;
        ASSERT_LE(at(v), last) << what << " at " << v;
        if (v > start) {
            ASSERT_GE(at(v), at(v - 1)) << what << " at " << v;
        }
    }
    // Enlarged or not, a click on where a canvas pixel is seen lands on that pixel.
    if (shown >= size) {
        for (int canvas = 0; canvas < size; ++canvas) {
            const int window = start + static_cast<int>((canvas + 0.5) * shown / size);
            ASSERT_EQ(at(window), canvas) << what << " canvas pixel " << canvas;
        }
    }
}

TEST(ViewFit, ClicksLandOnTheCanvasPixelShownUnderThemAtEveryScale) {
    for (const WindowCase& c : kWindows) {
        CheckAxis(c, true);
        CheckAxis(c, false);
    }
}

TEST(ViewFit, OpensAtTheCanvasSizeWhereItFitsAndSmallerWhereNot) {
    struct Case {
        const char* what;
        int usableWidth;
        int usableHeight;
        bool fullSize;
    };
    const Case cases[] = {
        {"1920 x 1040", 1920, 1040, true},
        {"1280 x 800", 1280, 800, false},
        {"1366 x 728 (a 768-pixel screen less its panel)", 1366, 728, false},
        {"1024 x 738", 1024, 738, false},
    };
    for (const Case& c : cases) {
        const frontend::Size size =
            frontend::InitialWindowSize(kCanvasWidth, kCanvasHeight, c.usableWidth, c.usableHeight);
        if (c.fullSize) {
            EXPECT_EQ(size.width, kCanvasWidth) << c.what;
            EXPECT_EQ(size.height, kCanvasHeight) << c.what;
        } else {
            EXPECT_LT(size.width, c.usableWidth) << c.what;
            EXPECT_LT(size.height, c.usableHeight) << c.what;
            EXPECT_NEAR(static_cast<double>(size.width) * kCanvasHeight / kCanvasWidth, size.height,
                        1.0)
                << c.what;
        }
    }
}

constexpr Color kWhite = 0xFFFFFFFF;
constexpr Color kBlack = 0xFF000000;

int Red(Color c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

TEST(ViewFit, ShrinkingKeepsEveryOnePixelStrokeAndFlatColours) {
    // Vertical one-pixel black strokes every 3 pixels on white, as in small text.
    constexpr int kStrokeEvery = 3;
    constexpr int w = 60;
    constexpr int h = 20;
    std::vector<Color> canvas(static_cast<std::size_t>(w) * h, kWhite);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; x += kStrokeEvery) {
            canvas[static_cast<std::size_t>(y) * w + x] = kBlack;
        }
    }
    const double scales[] = {0.9, 0.75, 0.6};
    for (double scale : scales) {
        const int ww = static_cast<int>(w * scale);
        const int wh = static_cast<int>(h * scale);
        const ViewFit fit = FitCanvas(w, h, ww, wh);
        std::vector<Color> window(static_cast<std::size_t>(ww) * wh, 0);
        frontend::ScaleSmooth(canvas.data(), fit, window.data(), ww);
        const int row = wh / 2;
        for (int x = 0; x < w; x += kStrokeEvery) {
            // Where the stroke is seen, the picture is clearly darker than the paper.
            const int seen = static_cast<int>((x + 0.5) * fit.width / w) + fit.left;
            int darkest = 0xFF;
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = std::clamp(seen + dx, 0, ww - 1);
                darkest = std::min(darkest, Red(window[static_cast<std::size_t>(row) * ww + px]));
            }
            EXPECT_LT(darkest, 0xC0) << "scale " << scale << " stroke at " << x;
        }
    }
    std::vector<Color> flat(static_cast<std::size_t>(w) * h, 0xFF3A6EA5);
    const ViewFit fit = FitCanvas(w, h, 2 * w + 1, 2 * h);
    std::vector<Color> window(static_cast<std::size_t>(2 * w + 1) * 2 * h, 0);
    frontend::ScaleSmooth(flat.data(), fit, window.data(), 2 * w + 1);
    for (int y = fit.top; y < fit.top + fit.height; ++y) {
        for (int x = fit.left; x < fit.left + fit.width; ++x) {
            ASSERT_EQ(window[static_cast<std::size_t>(y) * (2 * w + 1) + x], 0xFF3A6EA5u)
                << x << "," << y;
        }
    }
}

} // namespace
