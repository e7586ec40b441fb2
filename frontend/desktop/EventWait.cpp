/*
 * Waits for the next SDL event or for a signal on one of the host's descriptors. Watch chooses
 * between two ways: if the anchor window yields an X descriptor, NextOnX polls everything on the
 * calling thread; otherwise m_pWaiter watches the descriptors and pushes an SDL event. The caller
 * alternates Next and TakeSignal, and calls Rearm once the descriptors have been read.
 */
#include "frontend/desktop/EventWait.h"

#include "frontend/desktop/XEventQueue.h"

#include <poll.h>

#include <cerrno>

namespace frontend {

EventWait::~EventWait() {
    Stop();
}

void EventWait::Watch(std::vector<DescriptorWaiter::Descriptor> descriptors) {
    if (m_pAnchor == nullptr) {
        m_pAnchor = SDL_CreateWindow(
            "", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
        if (m_pAnchor != nullptr) {
            m_xDescriptor = xqueue::ConnectionDescriptor(m_pAnchor);
        }
    }
    if (m_xDescriptor) {
        m_descriptors = std::move(descriptors);
        m_bArmed = true;
        return;
    }
    // The thread only posts an event, which ends SDL's wait.
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    m_pWaiter = std::make_unique<DescriptorWaiter>([wakeEvent] {
        SDL_Event wake{};
        wake.type = wakeEvent;
        SDL_PushEvent(&wake);
    });
    m_pWaiter->Watch(std::move(descriptors));
}

// May run twice, since the destructor calls it again. With m_xDescriptor gone, Next falls back to
// SDL's own wait.
void EventWait::Stop() {
    m_pWaiter.reset();
    m_descriptors.clear();
    m_xDescriptor.reset();
    if (m_pAnchor != nullptr) {
        SDL_DestroyWindow(m_pAnchor);
        m_pAnchor = nullptr;
    }
}

bool EventWait::Next(SDL_Event& event, int timeoutMs) {
    if (m_xDescriptor) {
        return NextOnX(event, timeoutMs);
    }
    return SDL_WaitEventTimeout(&event, timeoutMs) != 0;
}

bool EventWait::NextOnX(SDL_Event& event, int timeoutMs) {
    const Uint64 start = SDL_GetTicks64();
    for (;;) {
        if (SDL_PollEvent(&event) != 0) {
            return true;
        }
        const Uint64 waited = SDL_GetTicks64() - start;
        // Queued events go out before this check, so a timeout of 0 still takes one. A signal not
        // yet taken ends each later wait here until TakeSignal clears it.
        if (m_bSignalled || waited >= static_cast<Uint64>(timeoutMs)) {
            return false;
        }
        if (xqueue::EventsQueued(m_pAnchor)) {
            continue; // read already (a round trip of ours or SDL's drawing): SDL takes them
        }
        // Entry 0 is the X connection, so the scan for signals starts at 1; while disarmed it is
        // the only entry.
        std::vector<pollfd> fds{{*m_xDescriptor, POLLIN, 0}};
        if (m_bArmed) {
            for (const DescriptorWaiter::Descriptor& d : m_descriptors) {
                fds.push_back({d.fd, d.events, 0});
            }
        }
        // Each round waits only for what remains: with timeoutMs 50 and 20 ms gone, poll() gets
        // 30.
        const int left = timeoutMs - static_cast<int>(waited);
        if (::poll(fds.data(), fds.size(), left) < 0 && errno != EINTR) {
            return SDL_WaitEventTimeout(&event, left) != 0; // no poll(): SDL's own wait
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents != 0) {
                m_bArmed = false;
                m_bSignalled = true;
            }
        }
        // A signal (EINTR) has SDL post its quit; X input is SDL's to read: both come round.
    }
}

bool EventWait::TakeSignal() {
    if (m_pWaiter) {
        return m_pWaiter->TakeSignal();
    }
    const bool signalled = m_bSignalled;
    m_bSignalled = false;
    return signalled;
}

void EventWait::Rearm() {
    if (m_pWaiter) {
        m_pWaiter->Rearm();
    }
    m_bArmed = true;
}

} // namespace frontend
