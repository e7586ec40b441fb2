// The icon docked in an X system tray: its picture fitted to the size the tray gives, over
// the background, with the pixels kept in the window's shape (the tray's own background
// shows around them), and that shape as the bytes of an X bitmap.
#include "frontend/desktop/TrayFace.h"
#include "frontend/desktop/Theme.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using frontend::Color;
using frontend::ComposeTrayFace;
using frontend::Image;
using frontend::theme::kFace;

constexpr Color kBlue = 0xFF1040C0;
constexpr Color kTransparent = 0x00000000;

Image Solid(int width, int height, Color c) {
    return Image{width, height, std::vector<Color>(static_cast<std::size_t>(width) * height, c)};
}

TEST(TrayFace, OpaquePixelsKeepTheirColourTheRestIsBackgroundOutsideTheShape) {
    // Alpha at or above one half is kept in the shape; below it the tray shows.
    const Image picture{
        2, 3, {kBlue, kTransparent, 0x80102030, 0x7F102030, 0xFF00FF00, 0x01FFFFFF}};
    const auto face = ComposeTrayFace(&picture, 2, 3);
    EXPECT_EQ(face.canvas.At(0, 0), kBlue);
    EXPECT_EQ(face.canvas.At(1, 0), kFace);
    EXPECT_EQ(face.canvas.At(0, 2), 0xFF00FF00);
    EXPECT_EQ(face.opaque, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST(TrayFace, PictureIsScaledToTheTraysSizeAndCentred) {
    struct Case {
        const char* what;
        int pictureSize;
        int width;
        int height;
        int left; // where the picture starts, its columns then all kept
        int top;
        int shown;
    };
    const Case cases[] = {
        {"trayer's 32 x 30 for a 32-pixel icon", 32, 32, 30, 1, 0, 30},
        {"wider than high", 4, 6, 4, 1, 0, 4},
        {"higher than wide", 4, 4, 6, 0, 1, 4},
        {"enlarged", 2, 4, 4, 0, 0, 4},
    };
    for (const Case& c : cases) {
        const Image picture = Solid(c.pictureSize, c.pictureSize, kBlue);
        const auto face = ComposeTrayFace(&picture, c.width, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const bool inside =
                    x >= c.left && x < c.left + c.shown && y >= c.top && y < c.top + c.shown;
                EXPECT_EQ(face.canvas.At(x, y), inside ? kBlue : kFace)
                    << c.what << " " << x << "," << y;
                EXPECT_EQ(face.opaque[static_cast<std::size_t>(y * c.width + x)], inside)
                    << c.what << " " << x << "," << y;
            }
        }
    }
}

TEST(TrayFace, WithoutAPictureTheWholeWindowIsBackground) {
    const auto face = ComposeTrayFace(nullptr, 3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(face.canvas.At(x, y), kFace);
        }
    }
    EXPECT_EQ(face.opaque, std::vector<bool>(6, true));
}

TEST(TrayFace, ShapeBitmapRowsArePaddedToBytesLowestBitLeftmost) {
    // 10 pixels wide: two bytes a row. Row 0 sets 0, 3 and 8; row 1 sets 7 and 9.
    std::vector<bool> set(20, false);
    for (int i : {0, 3, 8, 10 + 7, 10 + 9}) {
        set[static_cast<std::size_t>(i)] = true;
    }
    EXPECT_EQ(frontend::ShapeBitmap(10, 2, set),
              (std::vector<unsigned char>{0x09, 0x01, 0x80, 0x02}));
    // Exactly a byte wide: no padding.
    EXPECT_EQ(frontend::ShapeBitmap(8, 2,
                                    {true, false, false, false, false, false, false, true, false,
                                     true, false, false, false, false, false, false}),
              (std::vector<unsigned char>{0x81, 0x02}));
}

} // namespace
