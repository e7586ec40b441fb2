// Our pictures handed to SDL: pixels copied into a window's surface, and a window's icon.
#pragma once

#include "frontend/desktop/Images.h"

#include <SDL.h>

namespace frontend {

// Copies `width` by `height` pixels (rows of 0xAARRGGBB) to the top left of `target` as
// they are, alpha included.
void CopyPixels(const Color* pixels, int width, int height, SDL_Surface* target);

// Gives the window the program's icon `icon` loaded from its resources; a system icon, or
// one that cannot be read, leaves the window's icon as it is. False then.
bool SetWindowIcon(SDL_Window* window, ImageCache& images, HICON icon);

} // namespace frontend
