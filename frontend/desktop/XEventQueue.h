// The X side of the desktop's wait: the connection SDL reads the windows' events from, so
// that the front end can wait on it beside the host's descriptors. Kept apart, as the system
// tray's X side is, so that Xlib's macros reach no other file.
#pragma once

#include <SDL.h>

#include <optional>

namespace frontend::xqueue {

// The descriptor of the X connection `window` is on; nullopt when it is not on X.
std::optional<int> ConnectionDescriptor(SDL_Window* window);
// Sends what the connection holds back and says whether events have already been read from
// it and wait in its queue for SDL to take: a wait on the descriptor would not see them.
bool EventsQueued(SDL_Window* window);

} // namespace frontend::xqueue
