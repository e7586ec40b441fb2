// The program's notification-area icon in the host's panel. The icon record the program
// gave the window layer becomes a StatusNotifierItem; the panel's clicks become the clicks
// the simulated taskbar's notification area sends (the icon's callback message), and the
// menu the panel shows is the pop-up menu the program opens for its right click, with its
// items and greyed states, so the three menus of the tray states follow the program.
#pragma once

#include "frontend/tray/StatusNotifier.h"
#include "platform/win32/driver.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace frontend {

class HostTray {
public:
    // The session bus's address from the environment ($DBUS_SESSION_BUS_ADDRESS, else the
    // user bus in $XDG_RUNTIME_DIR); empty when there is none. No bus is ever started.
    static std::string SessionBusAddress();

    // Null, with the reason in `error`, when the bus cannot be reached.
    static std::unique_ptr<HostTray> Connect(const std::string& busAddress, std::string* error);

    // Whether a panel took the icon.
    bool IsShown() const { return m_pNotifier->IsRegistered(); }
    // Whether the program's icon was offered to a panel yet.
    bool WasOffered() const { return m_bOffered; }
    int Descriptor() const { return m_pNotifier->Descriptor(); }
    void SetIcon(const TrayPicture& picture) { m_pNotifier->SetIcon(picture); }
    const StatusNotifier& Notifier() const { return *m_pNotifier; }

    // Takes what came from the bus and brings the icon in line with what the window layer
    // shows; queues the panel's clicks and menu choices as input. Call it whenever the
    // program waits.
    void Update();
    // How long until Update has something to do without a message (an unanswered menu
    // question); nullopt when nothing is due.
    std::optional<std::uint64_t> MsUntilDue() const;
    // The program's open menu is one the tray had it open for a panel to read (asked for,
    // or told to close): a panel shows it, not the program's window.
    bool HoldsOpenMenu() const;

private:
    using Clock = std::chrono::steady_clock;

    explicit HostTray(std::unique_ptr<StatusNotifier> notifier);
    void OnMenuAboutToShow();
    void OnMenuChosen(unsigned command);
    // Right-clicks the program's icon unless its menu was asked for already: the program
    // opens the menu of its tray state, which the panel is then given.
    void AskForMenu();
    bool TrayMenuOpen() const;

    std::unique_ptr<StatusNotifier> m_pNotifier;
    bool m_bOffered = false;
    std::optional<Clock::time_point> m_menuAsked; // a right-click was queued for it
    std::optional<unsigned> m_pendingChoice;      // chosen before the menu was open
    HMENU m_dismissed = nullptr;                  // the program's menu that was told to close
};

} // namespace frontend
