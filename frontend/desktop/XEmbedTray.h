// The program's notification-area icon docked in the X server's system tray (the
// freedesktop System Tray Protocol, XEmbed) where no StatusNotifierWatcher takes it: a
// small borderless window of its own that the tray embeds, showing the program's icon at
// the size the tray gives it, named after the icon's tip. Its clicks are the clicks the
// host's notification area gives the program's icon.
#pragma once

#include "frontend/desktop/Images.h"
#include "platform/win32/driver.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace frontend {

class XEmbedTray {
public:
    // Opens the window and asks the screen's system tray to take it, now or when a tray
    // starts; null, with the reason in `error`, when the display is not X.
    static std::unique_ptr<XEmbedTray> Open(ImageCache& images, std::string* error);
    ~XEmbedTray();
    XEmbedTray(const XEmbedTray&) = delete;
    XEmbedTray& operator=(const XEmbedTray&) = delete;

    // The window an event is for; 0 for events of no window.
    static Uint32 EventWindow(const SDL_Event& event);
    Uint32 WindowId() const;
    // The tray took the window and shows it.
    bool IsDocked() const;
    // Why the icon is not in the tray, once it is not.
    std::string WhyNotShown() const;
    // Not shown, and not about to be: no tray, or one that did not take the window a while
    // after it was asked, or took it away.
    bool WasRefused() const;
    // How long until WasRefused can change without an event; nullopt when it cannot.
    std::optional<std::uint64_t> MsUntilDue() const;
    // Brings the picture and the name in line with the program's icon.
    void Update();
    // Takes an event of the tray window (its size, exposure, the person's clicks, the X
    // server's word that the tray mapped or unmapped it, or that a tray started); false for
    // the events of other windows.
    bool HandleEvent(const SDL_Event& event);

private:
    XEmbedTray(ImageCache& images, SDL_Window* window);
    // Asks the screen's tray, if there is one now; false when the window is not on X.
    bool RequestDock();
    void Paint();
    void OnButton(const SDL_MouseButtonEvent& button);

    ImageCache& m_images;
    SDL_Window* m_window;
    bool m_bRequested = false; // a tray was there to ask
    std::uint64_t m_requestedMs = 0;
    HICON m_shownIcon = nullptr;
    bool m_bMapped = false;    // the tray shows the window
    bool m_bWasDocked = false; // it did, since the last request
    std::string m_strName;
};

} // namespace frontend
