// The X side of a tray icon docked by the freedesktop System Tray Protocol (XEmbed): kept
// apart so that Xlib's macros (None, Bool, Status...) reach no other file.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frontend::xtray {

enum class DockRequest {
    Sent,   // the tray was asked; it maps the window when it takes it (XEmbed info)
    NoTray, // the window's X screen has no system tray now
    NotX,   // the window is not on an X display
};
// Asks the system tray of the window's X screen to embed `window`.
DockRequest RequestDock(SDL_Window* window);

// Has the window's connection hear when a system tray starts on the X screen (the tray's
// MANAGER announcement to the root window), as an SDL_SYSWMEVENT.
void WatchForTrays(SDL_Window* window);
// Whether the X event in `message` announces a system tray on the window's X screen.
bool IsTrayAnnouncement(SDL_Window* window, const SDL_SysWMmsg& message);

// Whether the X event in `message` maps (true) or unmaps (false) `window`; nullopt for any
// other event.
std::optional<bool> MapChange(SDL_Window* window, const SDL_SysWMmsg& message);

// Gives the window the shape of the pixels set in `opaque` (row by row, `width` wide), so
// that the tray's own background shows around the picture.
void ShapeWindow(SDL_Window* window, int width, int height, const std::vector<bool>& opaque);

} // namespace frontend::xtray
