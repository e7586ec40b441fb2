/*
 * Prepares a tray icon's picture and the mask of pixels that belong to it. The picture is scaled
 * twice with the same fit: once laid on the face colour, for what is seen, and once by itself, for
 * the alpha that decides the mask. ShapeBitmap then packs such a mask into bits.
 */
#include "frontend/desktop/TrayFace.h"

#include "frontend/desktop/Theme.h"
#include "frontend/desktop/ViewFit.h"

namespace frontend {

namespace {

// Where the picture is half transparent or more, the tray shows through.
constexpr unsigned kOpaqueAlpha = 0x80;
constexpr int kAlphaShift = 24;
constexpr std::size_t kBitsPerByte = 8;

} // namespace

TrayFace ComposeTrayFace(const Image* picture, int width, int height) {
    TrayFace face{Canvas(width, height), {}};
    face.canvas.Fill(MakeRect(0, 0, width, height), theme::kFace);
    if (picture == nullptr || picture->IsEmpty()) {
        face.opaque.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                           true);
        return face;
    }
    const ViewFit fit = FitCanvas(picture->width, picture->height, width, height);
    // Laid on the background before scaling, so that its edges blend with it; scaled as it is
    // for where it is opaque.
    Canvas flat(picture->width, picture->height);
    flat.Fill(MakeRect(0, 0, picture->width, picture->height), theme::kFace);
    flat.Draw(*picture, 0, 0);
    ScaleSmooth(flat.Pixels(), fit, face.canvas.Pixels(), width);
    // Starts fully transparent, so the margins around the fitted picture, which ScaleSmooth does
    // not write, stay out of the mask.
    std::vector<Color> scaled(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                              0);
    ScaleSmooth(picture->pixels.data(), fit, scaled.data(), width);
    face.opaque.reserve(scaled.size());
    for (Color c : scaled) {
        // Alpha 0x7F is dropped and 0x80 kept.
        face.opaque.push_back((c >> kAlphaShift) >= kOpaqueAlpha);
    }
    return face;
}

std::vector<unsigned char> ShapeBitmap(int width, int height, const std::vector<bool>& set) {
    // Rounds up to whole bytes: a width of 22 gives 29 / 8 = 3 bytes a row.
    const std::size_t stride = (static_cast<std::size_t>(width) + kBitsPerByte - 1) / kBitsPerByte;
    std::vector<unsigned char> bits(stride * static_cast<std::size_t>(height), 0);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        for (std::size_t col = 0; col < static_cast<std::size_t>(width); ++col) {
            if (set[y * static_cast<std::size_t>(width) + col]) {
                // Column 10 lands in byte 1 of its row as bit 2, value 4.
                bits[y * stride + col / kBitsPerByte] |=
                    static_cast<unsigned char>(1U << (col % kBitsPerByte));
            }
        }
    }
    return bits;
}

} // namespace frontend
