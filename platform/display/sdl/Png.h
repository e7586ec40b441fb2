// PNG files of the desktop's pictures: 8-bit RGB, one IDAT chunk, no interlace.
#pragma once

#include "platform/display/sdl/Canvas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace display {

// The PNG bytes of `pixels` (0xAARRGGBB, alpha ignored), `width` × `height`.
std::vector<std::uint8_t> EncodePng(const Color* pixels, int width, int height);
// Writes atomically enough for tests and documentation: false, with `error`, on failure.
bool WritePng(const std::string& path, const Color* pixels, int width, int height,
              std::string* error);
// Reads 8-bit RGB or RGBA PNG files without interlace (what EncodePng and common tools
// write); nullopt for anything else.
std::optional<Image> DecodePng(const std::vector<std::uint8_t>& file);

} // namespace display
