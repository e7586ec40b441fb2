// The program's windows as windows of the host (`ombi --host`): each top-level window the
// program shows on the simulated screen (its main window, dialogs, message boxes, the
// drop-down list of a combo box) and its open pop-up menu becomes a window of the host's
// own, at the place and size the program gives it, painted by the same painter. There is
// no simulated desktop, taskbar or disk panel around them.
//
// The windows carry the program's own caption bar and frame, with no decorations of the
// host's: the caption's buttons, its system menu and moving by the caption are the
// program's and the window layer's, so they behave as they do on Windows whatever window
// manager the host runs (and there is none at all under a bare X server).
//
// The simulated screen lies centred in the host's usable area, so a window the program
// centres on the screen is centred on the host's. A menu the notification-area icon opens
// shows at the host's pointer, where the person clicked the icon.
#pragma once

#include "frontend/desktop/Canvas.h"
#include "frontend/desktop/HostView.h"
#include "frontend/desktop/ShellPainter.h"
#include "frontend/desktop/WindowPainter.h"

#include <SDL.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace frontend {

class HostWindows : public HostView {
public:
    HostWindows(Fonts& fonts, ImageCache& images, std::uint32_t codePage);
    ~HostWindows() override;
    HostWindows(const HostWindows&) = delete;
    HostWindows& operator=(const HostWindows&) = delete;

    bool Open(bool bHidden) override;
    bool IsOpen() const override { return m_bOpen; }
    // While hidden (started into the notification area), no window of the program shows.
    void Show(bool bRaise) override;
    void Hide() override;
    std::optional<POINT> ToScreen(std::uint32_t windowId, int x, int y) const override;
    RECT PointerArea() const override;

    // Brings the host's windows in line with the window layer's and paints them. With
    // `bMenu` false the open pop-up menu is not shown (the host's panel shows it).
    void Present(bool bCaretOn, bool bMenu);
    // The host's window manager acted on one of the windows (focus, close, minimise,
    // restore); true when the event was about one of them.
    bool OnWindowEvent(const SDL_WindowEvent& event);
    // After a batch of events: when the host gave the focus to none of the program's windows,
    // an open pop-up menu closes, as it does when another window is activated.
    void AfterEvents();

private:
    // A window's handle, or an open menu's (handles of the two kinds may be equal).
    using Key = std::pair<bool /* menu */, const void*>;
    static Key WindowKey(HWND hwnd) { return Key{false, hwnd}; }
    static Key MenuKey(HMENU menu) { return Key{true, menu}; }

    // What one window of the program should look like on the host now.
    struct Wanted {
        RECT rect{};           // on the simulated screen
        POINT at{};            // its corner on the host's screen
        bool bPopup = false;   // a menu or a drop-down list: no decorations, above the rest
        bool bTaskbar = false; // listed in the host's taskbar (a window without an owner)
        bool bMinimized = false;
        std::optional<win32::driver::ScreenWindow> window;
        std::optional<win32::driver::OpenMenuInfo> menu;
    };
    // One window of the program on the host, as it was last brought in line.
    struct Mirror {
        SDL_Window* window = nullptr;
        RECT rect{};
        POINT at{};
        std::string title;
        HICON icon = nullptr;
        bool bPopup = false;
        bool bMinimized = false;
        bool bMapped = false;    // the host has shown it
        bool bWantFocus = false; // to take the keyboard once mapped
    };

    std::map<Key, Wanted> WantedWindows(bool bMenu) const;
    POINT HostPointOf(POINT screen) const;
    // Where a menu the notification-area icon opened shows: at the pointer, inside the
    // host's usable area.
    POINT MenuAtPointer(RECT rect) const;
    const Mirror* Find(std::uint32_t windowId) const;
    Key KeyOf(std::uint32_t windowId) const;
    void Update(Key key, const Wanted& wanted);
    void Create(Key key, const Wanted& wanted);
    std::string TitleOf(const Wanted& wanted);
    void UpdateLooks(Mirror& mirror, const Wanted& wanted);
    void Paint(Mirror& mirror, const Wanted& wanted, bool bCaretOn);
    void RaiseActive();
    void GiveFocusWhenMapped(Mirror& mirror);

    ImageCache& m_images;
    Canvas m_canvas{1, 1}; // reshaped to each window in turn
    WindowPainter m_painter;
    ShellPainter m_shell;
    std::map<Key, Mirror> m_mirrors;
    SDL_Rect m_usable{0, 0, 0, 0};
    POINT m_origin{0, 0}; // where the simulated screen's corner lies on the host
    bool m_bOpen = false;
    bool m_bHidden = false;
    HWND m_active = nullptr;   // the window layer's active window, as last raised
    bool m_bFocusLeft = false; // one of the windows lost the host's focus since AfterEvents
};

} // namespace frontend
