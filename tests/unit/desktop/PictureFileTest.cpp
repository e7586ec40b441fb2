// The picture files the desktop reads (BMP, ICO) and writes (PNG), against bytes written
// out by hand.
#include "frontend/desktop/Images.h"
#include "frontend/desktop/Png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace {

using frontend::Color;

// Colours are 0xAARRGGBB, while the BMP and ICO bytes above run blue, green, red, so the decoders
// have to reverse the channels and supply the alpha.
constexpr Color kRed = 0xFFFF0000;
constexpr Color kGreen = 0xFF00FF00;
constexpr Color kBlue = 0xFF0000FF;
constexpr Color kWhite = 0xFFFFFFFF;
constexpr Color kTransparent = 0x00000000;

// 2 × 2, 8 bits per pixel, two palette entries (blue, red), rows stored bottom-up.
const std::vector<std::uint8_t> kBmp8 = {
    'B',  'M',  0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00, // file
    0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,             // info
    0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,             //
    0x00, 0x00, 0x00, 0x00,                                                             //
    0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00,                                     // palette
    0x00, 0x01, 0x00, 0x00, // bottom row
    0x01, 0x01, 0x00, 0x00, // top row
};

// One 2 × 2 entry of 24 bits with its mask; the mask hides the bottom row's right pixel.
const std::vector<std::uint8_t> kIco24 = {
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00,                                     // directory
    0x02, 0x02, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00, 0x40, 0x00, 0x00, 0x00, // entry
    0x16, 0x00, 0x00, 0x00,                                                 //
    0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, // info
    0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
    0x00, 0x00, 0x00, 0x00,                                                 //
    0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00,                         // bottom: red, green
    0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00,                         // top: blue, white
    0x40, 0x00, 0x00, 0x00,                                                 // mask bottom
    0x00, 0x00, 0x00, 0x00,                                                 // mask top
};

std::vector<Color> Pixels(const frontend::Image& image) {
    return image.pixels;
}

// The bottom row holds indices 0, 1 (blue, red) and the top row 1, 1 (red, red), each padded to
// four bytes. Top first and without the padding, that is red, red, blue, red.
TEST(PictureFiles, BmpPaletteRowsComeOutTopFirst) {
    auto image = frontend::DecodeBmp(kBmp8);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(Pixels(*image), (std::vector<Color>{kRed, kRed, kBlue, kRed}));
}

TEST(PictureFiles, BmpThatCannotBeReadIsRefused) {
    auto truncated = kBmp8;
    // Three bytes reach past the two padding bytes of the last stored row, so a real pixel is
    // missing.
    truncated.resize(truncated.size() - 3);
    auto compressed = kBmp8;
    // Byte 30 is the low byte of the compression field: 14 bytes of file header, then 16 into the
    // info header.
    compressed[30] = 0x01; // run-length encoded
    auto notBmp = kBmp8;
    notBmp[0] = 'X';
    for (const auto& bytes : {truncated, compressed, notBmp}) {
        EXPECT_FALSE(frontend::DecodeBmp(bytes));
    }
}

TEST(PictureFiles, IcoMaskMakesPixelsTransparent) {
    // The info header gives a height of 4 because it counts colour and mask rows together; the
    // picture has two. The mask's 0x40 is the second bit from the left, so the bottom right pixel
    // is hidden and its stored green is cleared too, not just its alpha.
    auto image = frontend::DecodeIco(kIco24, 16);
    ASSERT_TRUE(image);
    EXPECT_EQ(Pixels(*image), (std::vector<Color>{kBlue, kWhite, kRed, kTransparent}));
    auto truncated = kIco24;
    // Directory and entry take 22 bytes, so the cut falls inside the 40-byte info header.
    truncated.resize(40);
    EXPECT_FALSE(frontend::DecodeIco(truncated, 16));
}

TEST(PictureFiles, PngHasTheHeaderRowsAndEndWrittenByHand) {
    const Color pixels[] = {kRed, kBlue};
    const auto png = frontend::EncodePng(pixels, 2, 1);
    const std::vector<std::uint8_t> head = {
        0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, // signature
        0x00, 0x00, 0x00, 0x0D, 'I',  'H',  'D',  'R',  // 13 bytes of header
        0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, // 2 × 1
        0x08, 0x02, 0x00, 0x00, 0x00,                   // 8-bit RGB, no interlace
    };
    // The head is 29 bytes and its checksum four more; stopping here on a shorter file keeps the
    // reads below within the buffer.
    ASSERT_GT(png.size(), head.size() + 4);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + head.size()), head);
    // A chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from
    // offset 12. It is stored big-endian right after them, at 29 to 32.
    const uLong headerCrc = crc32(0L, png.data() + 12, 17);
    const std::uint32_t stored = (std::uint32_t{png[29]} << 24) | (std::uint32_t{png[30]} << 16) |
                                 (std::uint32_t{png[31]} << 8) | png[32];
    EXPECT_EQ(stored, headerCrc);
    // The end chunk carries no data, so its checksum is the same in every PNG and can be written
    // out here.
    const std::vector<std::uint8_t> end = {0x00, 0x00, 0x00, 0x00, 'I',  'E',
                                           'N',  'D',  0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(std::vector<std::uint8_t>(png.end() - 12, png.end()), end);

    // The one IDAT chunk holds a filter byte and the RGB triples.
    const std::size_t idat = 33;
    // The signature's 8 bytes and the header chunk's 25 put this chunk at 33; its type follows the
    // four length bytes.
    ASSERT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    const std::uint32_t length = (std::uint32_t{png[idat]} << 24) |
                                 (std::uint32_t{png[idat + 1]} << 16) |
                                 (std::uint32_t{png[idat + 2]} << 8) | png[idat + 3];
    // One filter byte and two pixels of three bytes. The size passed in is the buffer's capacity,
    // so a longer stream makes uncompress fail instead of overrunning it.
    std::vector<std::uint8_t> raw(7);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, png.data() + idat + 8, length), Z_OK);
    // Filter 0 leaves the row unchanged, so red and blue can be read directly in RGB order.
    EXPECT_EQ(raw, (std::vector<std::uint8_t>{0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF}));
}

TEST(PictureFiles, PngOfAnIconKeepsItsTransparency) {
    const Color pixels[] = {kRed, kTransparent};
    const auto png = frontend::EncodePng(pixels, 2, 1, frontend::PngAlpha::Keep);
    // 45 is the 33 bytes before the data chunk plus the 12 of the end chunk.
    ASSERT_GT(png.size(), 45u);
    EXPECT_EQ(png[24], 0x08); // 8 bits a channel
    EXPECT_EQ(png[25], 0x06); // RGBA
    const std::size_t idat = 33;
    const std::uint32_t length = (std::uint32_t{png[idat]} << 24) |
                                 (std::uint32_t{png[idat + 1]} << 16) |
                                 (std::uint32_t{png[idat + 2]} << 8) | png[idat + 3];
    // With alpha kept a pixel takes four bytes: 1 + 2 × 4 = 9.
    std::vector<std::uint8_t> raw(9);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, png.data() + idat + 8, length), Z_OK);
    EXPECT_EQ(raw,
              (std::vector<std::uint8_t>{0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}));
}

TEST(PictureFiles, PngReaderTakesWhatTheWriterWrote) {
    // The two rows differ and the width is not the height, so swapped rows or dimensions would
    // show. The default encoding stores no alpha, so the reader has to give back 0xFF for each
    // pixel.
    const Color pixels[] = {kRed, kGreen, kBlue, kWhite, kRed, kGreen};
    auto image = frontend::DecodePng(frontend::EncodePng(pixels, 3, 2));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(Pixels(*image), std::vector<Color>(std::begin(pixels), std::end(pixels)));
    // Only half of the eight-byte signature.
    EXPECT_FALSE(frontend::DecodePng({0x89, 'P', 'N', 'G'}));
}

} // namespace
