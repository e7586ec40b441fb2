// The desktop on the host machine (--host): Ombi's icon in the host's own notification
// area beside the window (a StatusNotifierItem, else a window docked in the X server's
// system tray), the window hidden while the program shows nothing (or at the start with
// --hidden), and the wait on the host's descriptors (its disks, the session bus) beside the
// window's events.
#pragma once

#include "frontend/desktop/EventWait.h"
#include "frontend/desktop/HostView.h"
#include "frontend/desktop/Images.h"
#include "frontend/desktop/XEmbedTray.h"
#include "frontend/tray/HostTray.h"
#include "platform/machine/Machine.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

class HostTrayLink {
public:
    HostTrayLink(machine::Machine& m, HostView& view, ImageCache& images, EventWait& wait);

    // The window opened hidden (--hidden): it stays so until the main window has gone into
    // the notification area.
    void StartHidden(bool bHidden);
    // Connects to the host's notification area (with `host`) and has the wait watch the
    // host's descriptors.
    void Start(bool host);
    void Stop();
    // What came from the host since: disks, clicks on the icon, the panel's answers. True
    // when the view was shown or hidden for it.
    bool TakeEvents();
    // The open pop-up menu is the panel's to show, not the screen's.
    bool PanelReadsMenu() const { return m_pTray != nullptr && m_pTray->HoldsOpenMenu(); }
    // When the link next needs a look, if it does.
    std::optional<std::uint64_t> MsUntilDue() const;
    // Takes the events of the icon's own window (docked in a system tray); false for the
    // events of the program's windows.
    bool HandleEvent(const SDL_Event& event);

private:
    bool Update();
    void SetSniIconOnce();
    void UpdateDock();
    void DropDock();
    void TellIfNoArea();
    void UpdateStartHidden();
    bool UpdateWindowShown();
    // With no notification area to hide in, the main window the program hid there comes
    // back at once: nothing of the program may be lost.
    void KeepMainWindowShown();
    bool MinimiseMainWindow();
    // The panel's watcher is not there to take the icon (or there is no bus at all).
    bool SniMissing() const;
    // Some notification area shows the icon.
    bool IconShown() const;
    // Neither kind of notification area will show it.
    bool NoArea() const;
    // Nothing of the program's is on its screen for a person to see.
    bool ProgramShowsNothing() const;

    machine::Machine& m_machine;
    HostView& m_view;
    ImageCache& m_images;
    std::unique_ptr<HostTray> m_pTray;
    std::unique_ptr<XEmbedTray> m_pDock; // while no watcher takes the icon
    EventWait& m_wait;
    std::string m_strNoSniReason;
    std::string m_strNoDockReason;
    bool m_bHost = false;
    bool m_bNoDock = false; // the display is not X: no system tray to dock in
    std::vector<Uint32> m_retiredDockWindows;
    bool m_bTrayIconSet = false;
    bool m_bNoTrayTold = false;
    bool m_bMainWindowSeen = false; // the program has shown a window since the start
    bool m_bRestoreAsked = false;   // its window was asked back and has not shown yet
    bool m_bWindowHidden = false;   // the program shows nothing and its icon is in the panel
    // --hidden: the main window goes into the notification area as soon as it shows; the
    // host's window stays hidden meanwhile, and until the minimised window has gone (or a
    // while has passed, so that nothing is lost for good).
    bool m_bStartHidden = false;
    std::optional<std::uint64_t> m_startHiddenSentMs;
};

} // namespace frontend
