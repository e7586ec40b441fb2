#include "frontend/desktop/HostTrayLink.h"

#include "platform/win32/driver.h"

#include <SDL.h>
#include <poll.h>

#include <iostream>
#include <vector>

namespace frontend {

namespace {

namespace driver = win32::driver;
using win32::ScreenMetrics;

constexpr std::uint64_t kMinimiseGraceMs = 2000;

} // namespace

HostTrayLink::HostTrayLink(machine::Machine& m, HostView& screen, ImageCache& images)
    : m_machine(m), m_screen(screen), m_images(images) {
}

void HostTrayLink::StartHidden(bool bHidden) {
    m_bStartHidden = bHidden;
    m_bWindowHidden = bHidden;
}

void HostTrayLink::Start(bool host) {
    if (!host) {
        return;
    }
    std::string error;
    m_pTray = HostTray::Connect(HostTray::SessionBusAddress(), &error);
    if (!m_pTray && m_bWindowHidden) {
        // Started hidden, with no notification area to hide into: the window shows.
        m_bStartHidden = false;
        m_bWindowHidden = false;
        m_screen.Show(false);
    }
    if (!m_pTray) {
        std::cerr << "ombi: no notification area on this desktop (" << error
                  << "); Ombi's icon stays in its window's taskbar\n";
        m_bNoTrayTold = true;
    }
    std::vector<DescriptorWaiter::Descriptor> descriptors;
    for (const auto& d : m_machine.DeviceEventDescriptors()) {
        descriptors.push_back({d.fd, d.events});
    }
    if (m_pTray) {
        descriptors.push_back({m_pTray->Descriptor(), POLLIN});
    }
    if (descriptors.empty()) {
        return;
    }
    // The waiter's thread only posts an event, which ends the window's wait.
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    m_pWaiter = std::make_unique<DescriptorWaiter>([wakeEvent] {
        SDL_Event wake{};
        wake.type = wakeEvent;
        SDL_PushEvent(&wake);
    });
    m_pWaiter->Watch(std::move(descriptors));
}

std::optional<std::uint64_t> HostTrayLink::MsUntilDue() const {
    return m_pTray ? m_pTray->MsUntilDue() : std::nullopt;
}

bool HostTrayLink::TakeEvents() {
    const bool signalled = m_pWaiter != nullptr && m_pWaiter->TakeSignal();
    // A machine over a real host hears of its disks between our own events.
    m_machine.PollDeviceEvents(signalled);
    const bool changed = Update();
    if (signalled) {
        m_pWaiter->Rearm();
    }
    return changed;
}

void HostTrayLink::UpdateStartHidden() {
    if (!m_bStartHidden) {
        return;
    }
    const std::uint64_t now = SDL_GetTicks64();
    if (m_pTray->WasOffered() && !m_pTray->IsShown()) {
        m_bStartHidden = false; // no panel to hide into: the window shows
    } else if (!m_startHiddenSentMs) {
        if (m_pTray->IsShown() && MinimiseMainWindow()) {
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

bool HostTrayLink::Update() {
    if (!m_pTray) {
        return false;
    }
    m_pTray->Update();
    if (!m_bTrayIconSet && m_pTray->WasOffered()) {
        const auto icons = driver::TrayIcons();
        if (!icons.empty()) {
            const auto bytes = driver::IconBytes(icons.front().icon);
            if (const Image* icon = m_images.Icon(bytes, ScreenMetrics::kIcon)) {
                m_pTray->SetIcon(TrayPicture{
                    icon->width, icon->height, {icon->pixels.begin(), icon->pixels.end()}});
            }
            m_bTrayIconSet = true;
        }
    }
    if (m_pTray->WasOffered() && !m_pTray->IsShown() && !m_bNoTrayTold) {
        std::cerr << "ombi: no notification area on this desktop (no StatusNotifierWatcher on "
                     "the session bus); Ombi's icon stays in its window's taskbar\n";
        m_bNoTrayTold = true;
    }
    UpdateStartHidden();
    // With its icon in the panel, the window shows only while the program shows a window:
    // minimised into the notification area, Ombi leaves nothing on the host's screen.
    const bool hide = m_bStartHidden || (m_pTray->IsShown() && driver::ScreenWindows().empty());
    if (m_screen.IsOpen() && hide != m_bWindowHidden) {
        if (hide) {
            m_screen.Hide();
        } else {
            m_screen.Show(true);
        }
        m_bWindowHidden = hide;
        return true;
    }
    return false;
}

} // namespace frontend
