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
    // Opens the window and asks the tray to take it; null, with the reason in `error`, when
    // the display is not X or its screen has no system tray.
    static std::unique_ptr<XEmbedTray> Dock(ImageCache& images, std::string* error);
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
    // Asked for a while ago and not shown now: the tray refused it, hid it or went away.
    bool WasRefused() const;
    // How long until WasRefused can change without an event; nullopt when it cannot.
    std::optional<std::uint64_t> MsUntilDue() const;
    // Brings the picture and the name in line with the program's icon.
    void Update();
    // Takes an event of the tray window (its size, exposure, the person's clicks, the X
    // server's word that the tray went away); false for the events of other windows.
    bool HandleEvent(const SDL_Event& event);

private:
    XEmbedTray(ImageCache& images, SDL_Window* window);
    void Paint();
    void OnButton(const SDL_MouseButtonEvent& button);

    ImageCache& m_images;
    SDL_Window* m_window;
    const std::uint64_t m_requestedMs;
    HICON m_shownIcon = nullptr;
    bool m_bMapped = false;    // the tray shows the window
    bool m_bWasDocked = false; // it did once
    std::string m_strName;
};

} // namespace frontend
