// The X side of a tray icon docked by the freedesktop System Tray Protocol (XEmbed): kept
// apart so that Xlib's macros (None, Bool, Status...) reach no other file.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frontend::xtray {

// Asks the system tray of the window's X screen to embed `window` (mapped by the tray, as
// its XEmbed info says); false, with the reason in `error`, when the window is not on X or
// its screen has no system tray.
bool RequestDock(SDL_Window* window, std::string* error);

// Whether the X event in `message` maps (true) or unmaps (false) `window`; nullopt for any
// other event.
std::optional<bool> MapChange(SDL_Window* window, const SDL_SysWMmsg& message);

// Gives the window the shape of the pixels set in `opaque` (row by row, `width` wide), so
// that the tray's own background shows around the picture.
void ShapeWindow(SDL_Window* window, int width, int height, const std::vector<bool>& opaque);

} // namespace frontend::xtray
