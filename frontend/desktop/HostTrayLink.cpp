#include "frontend/desktop/HostTrayLink.h"

#include "frontend/tray/ProgramIcon.h"
#include "platform/win32/driver.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace frontend {

namespace {

namespace driver = win32::driver;
using win32::ScreenMetrics;

constexpr std::uint64_t kMinimiseGraceMs = 2000;

} // namespace

HostTrayLink::HostTrayLink(machine::Machine& m, HostView& view, ImageCache& images, EventWait& wait)
    : m_machine(m), m_view(view), m_images(images), m_wait(wait) {
}

void HostTrayLink::StartHidden(bool bHidden) {
    m_bStartHidden = bHidden;
    m_bWindowHidden = bHidden;
}

void HostTrayLink::Start(bool host) {
    if (!host) {
        return;
    }
    m_bHost = true;
    m_pTray = HostTray::Connect(HostTray::SessionBusAddress(), &m_strNoSniReason);
    std::vector<DescriptorWaiter::Descriptor> descriptors;
    for (const auto& d : m_machine.DeviceEventDescriptors()) {
        descriptors.push_back({d.fd, d.events});
    }
    if (m_pTray) {
        descriptors.push_back({m_pTray->Descriptor(), POLLIN});
    }
    m_wait.Watch(std::move(descriptors));
}

void HostTrayLink::Stop() {
    m_wait.Stop();
    DropDock();
}

std::optional<std::uint64_t> HostTrayLink::MsUntilDue() const {
    std::optional<std::uint64_t> due = m_pTray ? m_pTray->MsUntilDue() : std::nullopt;
    if (const auto dock = m_pDock ? m_pDock->MsUntilDue() : std::nullopt) {
        due = std::min(due.value_or(*dock), *dock);
    }
    return due;
}

bool HostTrayLink::HandleEvent(const SDL_Event& event) {
    const Uint32 window = XEmbedTray::EventWindow(event);
    if (window != 0 && std::find(m_retiredDockWindows.begin(), m_retiredDockWindows.end(),
                                 window) != m_retiredDockWindows.end()) {
        return true; // still queued for a tray window that has gone
    }
    if (!m_pDock) {
        return false;
    }
    return m_pDock->HandleEvent(event);
}

bool HostTrayLink::TakeEvents() {
    const bool signalled = m_wait.TakeSignal();
    // A machine over a real host hears of its disks between our own events.
    m_machine.PollDeviceEvents(signalled);
    const bool changed = Update();
    if (signalled) {
        m_wait.Rearm();
    }
    return changed;
}

void HostTrayLink::UpdateStartHidden() {
    if (!m_bStartHidden) {
        return;
    }
    const std::uint64_t now = SDL_GetTicks64();
    if (NoArea()) {
        m_bStartHidden = false; // no notification area to hide into: the window shows
    } else if (!m_startHiddenSentMs) {
        if (IconShown() && MinimiseMainWindow()) {
            m_startHiddenSentMs = now;
        }
    } else if (driver::ScreenWindows().empty() || now - *m_startHiddenSentMs > kMinimiseGraceMs) {
        m_bStartHidden = false;
    }
}

// Minimises the program's main window (the one with a minimise box) as a person would;
// false while it has not shown yet.
bool HostTrayLink::MinimiseMainWindow() {
    for (const driver::ScreenWindow& window : driver::ScreenWindows()) {
        if ((window.style & WS_MINIMIZEBOX) != 0 && !driver::IsOtherProcessWindow(window.hwnd)) {
            driver::SendFromOutside(window.hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return true;
        }
    }
    return false;
}

bool HostTrayLink::SniMissing() const {
    return !m_pTray || (m_pTray->WasOffered() && !m_pTray->IsShown());
}

bool HostTrayLink::IconShown() const {
    return (m_pTray && m_pTray->IsShown()) || (m_pDock && m_pDock->IsDocked());
}

// A menu the program opens counts too where it shows only in the window: opened from the
// docked icon. A panel shows the menus of its item itself.
bool HostTrayLink::ProgramShowsNothing() const {
    if (!driver::ScreenWindows().empty()) {
        return false;
    }
    return !driver::OpenMenu() || (m_pTray && (m_pTray->IsShown() || m_pTray->HoldsOpenMenu()));
}

bool HostTrayLink::NoArea() const {
    return SniMissing() && (m_bNoDock || (m_pDock && m_pDock->WasRefused()));
}

bool HostTrayLink::Update() {
    if (!m_bHost) {
        return false;
    }
    if (m_pTray) {
        m_pTray->Update();
        SetSniIconOnce();
    }
    UpdateDock();
    TellIfNoArea();
    UpdateStartHidden();
    KeepMainWindowShown();
    return UpdateWindowShown();
}

void HostTrayLink::SetSniIconOnce() {
    if (m_bTrayIconSet || !m_pTray->WasOffered()) {
        return;
    }
    if (const auto icon = ProgramIcon()) {
        const auto bytes = driver::IconBytes(icon->icon);
        if (const Image* picture = m_images.Icon(bytes, ScreenMetrics::kIcon)) {
            m_pTray->SetIcon(TrayPicture{
                picture->width, picture->height, {picture->pixels.begin(), picture->pixels.end()}});
        }
        m_bTrayIconSet = true;
    }
}

// Without a watcher, the icon docks in the X screen's system tray while the program has
// one (in a tray that starts later too); a watcher that comes later takes it back into the
// panel.
void HostTrayLink::UpdateDock() {
    if (!SniMissing() || !ProgramIcon()) {
        DropDock();
        return;
    }
    if (!m_pDock && !m_bNoDock) {
        m_pDock = XEmbedTray::Open(m_images, &m_strNoDockReason);
        m_bNoDock = m_pDock == nullptr;
    }
    if (m_pDock) {
        m_pDock->Update();
    }
}

void HostTrayLink::DropDock() {
    if (m_pDock) {
        m_retiredDockWindows.push_back(m_pDock->WindowId());
        m_pDock.reset();
    }
}

void HostTrayLink::TellIfNoArea() {
    if (m_bNoTrayTold || !NoArea()) {
        return;
    }
    std::cerr << "ombi: no notification area on this desktop ("
              << (m_pTray ? "no StatusNotifierWatcher on the session bus" : m_strNoSniReason)
              << "; " << (m_bNoDock ? m_strNoDockReason : m_pDock->WhyNotShown())
              << "); Ombi's window stays on the screen\n";
    m_bNoTrayTold = true;
}

// With its icon in a notification area, the window shows only while the program shows a
// window: minimised into the notification area, Ombi leaves nothing on the host's screen.
bool HostTrayLink::UpdateWindowShown() {
    const bool hide = m_bStartHidden || (IconShown() && ProgramShowsNothing());
    if (!m_view.IsOpen() || hide == m_bWindowHidden) {
        return false;
    }
    if (hide) {
        m_view.Hide();
    } else {
        m_view.Show(true);
    }
    m_bWindowHidden = hide;
    return true;
}

void HostTrayLink::KeepMainWindowShown() {
    const bool shown = !ProgramShowsNothing();
    if (NoArea() && m_bMainWindowSeen && !shown && !m_bRestoreAsked) {
        m_bRestoreAsked = ClickProgramIcon(StatusNotifier::Click::Activate);
    }
    m_bMainWindowSeen = m_bMainWindowSeen || shown;
    if (shown) {
        m_bRestoreAsked = false;
    }
}

} // namespace frontend
