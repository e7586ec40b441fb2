// The desktop on the host machine (--host): Ombi's icon in the host's own notification
// area beside the window, the window hidden while the program shows nothing (or at the
// start with --hidden), and the wait on the host's descriptors (its disks, the session bus)
// beside the window's events.
#pragma once

#include "frontend/desktop/HostView.h"
#include "frontend/desktop/Images.h"
#include "frontend/tray/DescriptorWaiter.h"
#include "frontend/tray/HostTray.h"
#include "platform/machine/Machine.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace frontend {

class HostTrayLink {
public:
    HostTrayLink(machine::Machine& m, HostView& view, ImageCache& images);

    // The window opened hidden (--hidden): it stays so until the main window has gone into
    // the notification area.
    void StartHidden(bool bHidden);
    // Connects to the host's notification area (with `host`) and starts waiting on the
    // host's descriptors.
    void Start(bool host);
    void Stop() { m_pWaiter.reset(); }
    // What came from the host since: disks, clicks on the icon, the panel's answers. True
    // when the view was shown or hidden for it.
    bool TakeEvents();
    // The open pop-up menu is the panel's to show, not the screen's.
    bool PanelReadsMenu() const { return m_pTray != nullptr && m_pTray->PanelReadsMenu(); }
    // When the link next needs a look, if it does.
    std::optional<std::uint64_t> MsUntilDue() const;

private:
    bool Update();
    void UpdateStartHidden();
    bool MinimiseMainWindow();

    machine::Machine& m_machine;
    HostView& m_screen;
    ImageCache& m_images;
    std::unique_ptr<HostTray> m_pTray;
    std::unique_ptr<DescriptorWaiter> m_pWaiter;
    bool m_bTrayIconSet = false;
    bool m_bNoTrayTold = false;
    bool m_bWindowHidden = false; // the program shows nothing and its icon is in the panel
    // --hidden: the main window goes into the notification area as soon as it shows; the
    // host's window stays hidden meanwhile, and until the minimised window has gone (or a
    // while has passed, so that nothing is lost for good).
    bool m_bStartHidden = false;
    std::optional<std::uint64_t> m_startHiddenSentMs;
};

} // namespace frontend
