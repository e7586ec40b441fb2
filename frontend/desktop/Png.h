// PNG files of the desktop's pictures: 8-bit RGB (RGBA for icons), one IDAT chunk, no
// interlace.
#pragma once

#include "frontend/desktop/Canvas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

// Screenshots are opaque; an icon keeps its transparent pixels.
enum class PngAlpha { Drop, Keep };

// The PNG bytes of `pixels` (0xAARRGGBB), `width` × `height`.
std::vector<std::uint8_t> EncodePng(const Color* pixels, int width, int height,
                                    PngAlpha alpha = PngAlpha::Drop);
// Writes atomically enough for tests and documentation: false, with `error`, on failure.
bool WritePng(const std::string& path, const Color* pixels, int width, int height,
              std::string* error, PngAlpha alpha = PngAlpha::Drop);
// Reads 8-bit RGB or RGBA PNG files without interlace (what EncodePng and common tools
// write); nullopt for anything else.
std::optional<Image> DecodePng(const std::vector<std::uint8_t>& file);

} // namespace frontend
