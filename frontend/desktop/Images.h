// Pictures the program loaded from its resources, as the window layer keeps them: whole
// .bmp and .ico files. Decoded once and kept by the address of their bytes.
#pragma once

#include "frontend/desktop/Canvas.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>

namespace frontend {

// An uncompressed BMP file of 1, 4, 8, 24 or 32 bits per pixel; nullopt for anything else.
std::optional<Image> DecodeBmp(std::span<const std::uint8_t> file);
// The entry of an .ico file closest to `size` pixels (BMP entries of 1, 4, 8, 24 or 32
// bits, with their transparency mask); nullopt when none can be read.
std::optional<Image> DecodeIco(std::span<const std::uint8_t> file, int size);

class ImageCache {
public:
    // Null when the bytes are no picture we can read.
    const Image* Bitmap(std::span<const std::uint8_t> file);
    const Image* Icon(std::span<const std::uint8_t> file, int size);

private:
    std::map<std::pair<const std::uint8_t*, int>, std::optional<Image>> m_images;
};

} // namespace frontend
