// The X window dump that `xwd -root` writes of a 24-bit screen, read into a picture: what
// the checkers of pictures taken of a real X server (Wine's windows, the host's panel) read.
#pragma once

#include "frontend/desktop/Canvas.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace shots {

// The X window dump: a header of 25 big-endian 32-bit fields, the window's name, a colour
// map of 12-byte entries, then the pixels.
namespace xwd {
constexpr std::size_t kHeaderSize = 0;
constexpr std::size_t kPixmapFormat = 2;
constexpr std::size_t kWidth = 4;
constexpr std::size_t kHeight = 5;
constexpr std::size_t kByteOrder = 7;
constexpr std::size_t kBitsPerPixel = 11;
constexpr std::size_t kBytesPerLine = 12;
constexpr std::size_t kColourCount = 19;
constexpr std::size_t kFieldCount = 25;
constexpr std::size_t kColourEntrySize = 12;
constexpr std::uint32_t kZPixmap = 2;
constexpr std::uint32_t kLsbFirst = 0;
// A 24-bit screen keeps a pixel in 3 or 4 bytes, blue first.
constexpr std::uint32_t kPackedBits = 24;
constexpr std::uint32_t kPaddedBits = 32;
} // namespace xwd

inline std::uint32_t BigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) << 24 |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 8 | bytes[offset + 3];
}

// A ZPixmap dump of 3- or 4-byte pixels in little-endian order; nullopt for anything else.
inline std::optional<frontend::Image> DecodeXwd(const std::vector<std::uint8_t>& file) {
    if (file.size() < xwd::kFieldCount * 4) {
        return std::nullopt;
    }
    auto field = [&](std::size_t index) { return BigEndian32(file, index * 4); };
    const std::uint32_t bits = field(xwd::kBitsPerPixel);
    if (field(xwd::kPixmapFormat) != xwd::kZPixmap || field(xwd::kByteOrder) != xwd::kLsbFirst ||
        (bits != xwd::kPackedBits && bits != xwd::kPaddedBits)) {
        return std::nullopt;
    }
    const std::size_t bytesPerPixel = bits / 8;
    frontend::Image image;
    image.width = static_cast<int>(field(xwd::kWidth));
    image.height = static_cast<int>(field(xwd::kHeight));
    const std::size_t stride = field(xwd::kBytesPerLine);
    const std::size_t start =
        field(xwd::kHeaderSize) + field(xwd::kColourCount) * xwd::kColourEntrySize;
    if (image.width <= 0 || stride < static_cast<std::size_t>(image.width) * bytesPerPixel ||
        start + stride * static_cast<std::size_t>(image.height) > file.size()) {
        return std::nullopt;
    }
    image.pixels.reserve(static_cast<std::size_t>(image.width) *
                         static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = file.data() + start + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = row + bytesPerPixel * static_cast<std::size_t>(x);
            image.pixels.push_back(0xFF000000u | static_cast<frontend::Color>(p[2]) << 16 |
                                   static_cast<frontend::Color>(p[1]) << 8 | p[0]);
        }
    }
    return image;
}

} // namespace shots
