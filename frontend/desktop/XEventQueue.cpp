/*
 * Both answers come from the X display under the SDL window; off X there is no descriptor and no
 * event counts as queued.
 */
#include "frontend/desktop/XEventQueue.h"

#include "frontend/desktop/XNative.h"

namespace frontend::xqueue {

std::optional<int> ConnectionDescriptor(SDL_Window* window) {
    const auto x = xnative::Native(window);
    if (!x) {
        return std::nullopt;
    }
    return ConnectionNumber(x->display);
}

bool EventsQueued(SDL_Window* window) {
    const auto x = xnative::Native(window);
    return x && XPending(x->display) > 0;
}

} // namespace frontend::xqueue
