/*
 * Fits a canvas into a window, maps window points back to canvas pixels and resamples the picture.
 * FitCanvas computes the rectangle that WindowToCanvas and ScaleSmooth both take, so a click and
 * the pixel drawn under it agree as long as they get the same fit. Scaling runs in two passes,
 * across and then down, with weights worked out once for the columns and once for the rows in
 * fixed point.
 */
#include "frontend/desktop/ViewFit.h"

#include <algorithm>
#include <cmath>

namespace frontend {

namespace {

// Room left for the host's window frame and title bar, which the usable area includes.
constexpr int kFrameAllowanceX = 16;
constexpr int kFrameAllowanceY = 40;

// One output row or column: the source pixels it draws from and their weights (summing to
// 1 << kWeightBits).
constexpr int kWeightBits = 14;
struct Taps {
    int first = 0;
    std::vector<int> weights;
};

// Halving 4 pixels to 2, output 0 has its centre at 0.5 and radius 2, so it draws on sources 0 to
// 2 with raw weights 0.75, 0.75 and 0.25. In fixed point these are 7021, 7021 and 2340; the 2
// missing from 16384 go to the first, making it 7023.
std::vector<Taps> TapsFor(int srcSize, int dstSize) {
    std::vector<Taps> out(static_cast<std::size_t>(dstSize));
    const double scale = static_cast<double>(dstSize) / srcSize;
    // The tent widens when shrinking so that no source pixel is skipped; when enlarging it stays
    // at 1, which is plain bilinear.
    const double radius = std::max(1.0, 1.0 / scale);
    for (int d = 0; d < dstSize; ++d) {
        // The halves convert between pixel centres and pixel indices; without them the picture
        // would shift by a fraction of a pixel.
        const double centre = (d + 0.5) / scale - 0.5;
        const int first = std::max(0, static_cast<int>(std::ceil(centre - radius)));
        const int last = std::min(srcSize - 1, static_cast<int>(std::floor(centre + radius)));
        std::vector<double> raw;
        double sum = 0;
        for (int s = first; s <= last; ++s) {
            const double w = std::max(0.0, 1.0 - std::abs(s - centre) / radius);
            raw.push_back(w);
            sum += w;
        }
        Taps& taps = out[static_cast<std::size_t>(d)];
        taps.first = first;
        int given = 0;
        for (double w : raw) {
            // The cast cuts downwards, so the sum can fall short of the full weight but not exceed
            // it.
            const int fixed = sum > 0 ? static_cast<int>(w / sum * (1 << kWeightBits)) : 0;
            taps.weights.push_back(fixed);
            given += fixed;
        }
        // Rounding leftovers go to the largest weight, so flat areas keep their colour.
        if (!taps.weights.empty()) {
            *std::max_element(taps.weights.begin(), taps.weights.end()) +=
                (1 << kWeightBits) - given;
        } else {
            taps.first = std::clamp(static_cast<int>(std::lround(centre)), 0, srcSize - 1);
            taps.weights.push_back(1 << kWeightBits);
        }
    }
    return out;
}

// Channels of one pixel, accumulated in fixed point.
struct Sum {
    std::int64_t c[4] = {0, 0, 0, 0};
    // Handles the four bytes of a pixel alike, alpha included; colours are not weighted by alpha.
    void Add(Color p, int w) {
        for (int i = 0; i < 4; ++i) {
            c[i] += static_cast<std::int64_t>((p >> (8 * i)) & 0xFF) * w;
        }
    }
    Color Pack() const {
        Color p = 0;
        for (int i = 0; i < 4; ++i) {
            // Adding half a unit (1 << 13) before the shift rounds to the nearest value.
            const auto v =
                std::clamp<std::int64_t>((c[i] + (1 << (kWeightBits - 1))) >> kWeightBits, 0, 0xFF);
            p |= static_cast<Color>(v) << (8 * i);
        }
        return p;
    }
};

} // namespace

// A 640 x 480 canvas in a 1000 x 600 window is limited by height: 600 high, 640 * 600 / 480 = 800
// wide, with left 100 and top 0. The canvas sizes must not be zero, since they divide.
ViewFit FitCanvas(int canvasWidth, int canvasHeight, int windowWidth, int windowHeight) {
    ViewFit fit;
    fit.canvasWidth = canvasWidth;
    fit.canvasHeight = canvasHeight;
    // Compare the two ratios exactly, in integers: which side limits the picture.
    const bool widthLimits = static_cast<long long>(windowWidth) * canvasHeight <=
                             static_cast<long long>(windowHeight) * canvasWidth;
    if (widthLimits) {
        fit.width = windowWidth;
        fit.height =
            static_cast<int>(static_cast<long long>(canvasHeight) * windowWidth / canvasWidth);
    } else {
        fit.height = windowHeight;
        fit.width =
            static_cast<int>(static_cast<long long>(canvasWidth) * windowHeight / canvasHeight);
    }
    // At least one pixel either way, because WindowToCanvas and TapsFor divide by values made from
    // these sizes.
    fit.width = std::max(1, fit.width);
    fit.height = std::max(1, fit.height);
    fit.left = (windowWidth - fit.width) / 2;
    fit.top = (windowHeight - fit.height) / 2;
    return fit;
}

CanvasPoint WindowToCanvas(const ViewFit& fit, int x, int y) {
    // The centre of the window pixel, in canvas units; floor keeps points left of or above
    // the picture outside the canvas.
    auto map = [](int v, int start, int shown, int size) {
        // With 640 canvas pixels shown over 800 from left 100, x = 100 gives 0.4 and so pixel 0,
        // while x = 99 gives -0.4 and so -1; a plain cast would make that 0 too.
        const double at = (v - start + 0.5) * size / shown;
        return static_cast<int>(std::floor(at));
    };
    return CanvasPoint{map(x, fit.left, fit.width, fit.canvasWidth),
                       map(y, fit.top, fit.height, fit.canvasHeight)};
}

Size InitialWindowSize(int canvasWidth, int canvasHeight, int usableWidth, int usableHeight) {
    const int roomWidth = usableWidth - kFrameAllowanceX;
    const int roomHeight = usableHeight - kFrameAllowanceY;
    // The canvas size is also the answer when the usable area is unknown or too small to leave
    // room. A canvas that fits is not enlarged.
    if (roomWidth <= 0 || roomHeight <= 0 ||
        (canvasWidth <= roomWidth && canvasHeight <= roomHeight)) {
        return Size{canvasWidth, canvasHeight};
    }
    // A 1024 x 768 canvas on a usable area of the same size has 1008 x 728 left, and opens at 970
    // x 728.
    const ViewFit fit = FitCanvas(canvasWidth, canvasHeight, roomWidth, roomHeight);
    return Size{fit.width, fit.height};
}

// Expects source rows packed canvasWidth apart and writes just the fit rectangle, so the caller
// must fill the margins of `dst`.
void ScaleSmooth(const Color* src, const ViewFit& fit, Color* dst, int dstPitch) {
    const std::vector<Taps> columns = TapsFor(fit.canvasWidth, fit.width);
    const std::vector<Taps> rows = TapsFor(fit.canvasHeight, fit.height);
    // Across first, into a canvas-high strip of output columns; then down.
    std::vector<Color> across(static_cast<std::size_t>(fit.width) * fit.canvasHeight);
    for (int y = 0; y < fit.canvasHeight; ++y) {
        const Color* line = src + static_cast<std::ptrdiff_t>(y) * fit.canvasWidth;
        for (int x = 0; x < fit.width; ++x) {
            const Taps& t = columns[static_cast<std::size_t>(x)];
            Sum sum;
            for (std::size_t i = 0; i < t.weights.size(); ++i) {
                sum.Add(line[t.first + static_cast<int>(i)], t.weights[i]);
            }
            across[static_cast<std::size_t>(y) * fit.width + x] = sum.Pack();
        }
    }
    for (int y = 0; y < fit.height; ++y) {
        const Taps& t = rows[static_cast<std::size_t>(y)];
        // The position in the window enters only here; the first pass works without the margins.
        Color* out = dst + static_cast<std::ptrdiff_t>(fit.top + y) * dstPitch + fit.left;
        for (int x = 0; x < fit.width; ++x) {
            Sum sum;
            for (std::size_t i = 0; i < t.weights.size(); ++i) {
                sum.Add(
                    across[static_cast<std::size_t>(t.first + static_cast<int>(i)) * fit.width + x],
                    t.weights[i]);
            }
            out[x] = sum.Pack();
        }
    }
}

} // namespace frontend
