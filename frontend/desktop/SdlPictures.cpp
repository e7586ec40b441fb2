/*
 * Lays a temporary SDL surface over an ARGB pixel array, so that SDL can blit it to another
 * surface or take it as a window's icon. Both public functions get that wrapper from Wrap, use it
 * once and free it; the pixels themselves stay the caller's.
 */
#include "frontend/desktop/SdlPictures.h"

#include "platform/win32/driver.h"

namespace frontend {

namespace {

constexpr int kBitsPerPixel = 32;
constexpr int kBytesPerPixel = 4;

SDL_Surface* Wrap(const Color* pixels, int width, int height) {
    // SDL only reads the pixels of a surface it blits from.
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Color*>(pixels), width, height,
                                              kBitsPerPixel, width * kBytesPerPixel,
                                              SDL_PIXELFORMAT_ARGB8888);
}

} // namespace

void CopyPixels(const Color* pixels, int width, int height, SDL_Surface* target) {
    if (SDL_Surface* source = Wrap(pixels, width, height)) {
        // SDL blends a source that has an alpha channel unless told otherwise; without this the
        // pixels would be mixed with the target instead of copied.
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_FreeSurface(source);
    }
}

bool SetWindowIcon(SDL_Window* window, ImageCache& images, HICON icon) {
    const auto bytes = win32::driver::IconBytes(icon);
    const Image* picture =
        bytes.empty() ? nullptr : images.Icon(bytes, win32::ScreenMetrics::kIcon);
    if (picture == nullptr) {
        return false;
    }
    SDL_Surface* surface = Wrap(picture->pixels.data(), picture->width, picture->height);
    if (surface == nullptr) {
        return false;
    }
    // SDL keeps its own copy of the icon, so the wrapper can be freed at once.
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
    return true;
}

} // namespace frontend
