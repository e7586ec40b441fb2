// What the X-side files of the desktop share: the X display and window under an SDL window.
// Only those files include it, so that Xlib's macros (None, Bool, Status...) reach no other.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <optional>

namespace frontend::xnative {

struct NativeWindow {
    Display* display;
    Window window;
};

// nullopt when the window is not on an X display.
inline std::optional<NativeWindow> Native(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return NativeWindow{info.info.x11.display, info.info.x11.window};
}

} // namespace frontend::xnative
