// The desktop's wait for what comes next: an SDL event (the person's input, the windows'
// changes) or one of the host's descriptors (its disks, the session bus) signalling.
//
// On X the wait is the program's own, in its own thread: one poll() on the X connection and
// the host's descriptors. SDL's wait, woken from another thread, sends an X event to one of
// the program's windows, which may just have gone (the host's windows come and go with the
// program's): the X error then ends the program. And with no window at all (the program
// hidden in the notification area) SDL's wait polls every millisecond. Elsewhere (Wayland)
// a thread waits on the descriptors and posts an SDL event; a window of the wait's own,
// never shown, is there all the time, so SDL always has one to wait on.
#pragma once

#include "frontend/tray/DescriptorWaiter.h"

#include <SDL.h>

#include <memory>
#include <optional>
#include <vector>

namespace frontend {

class EventWait {
public:
    EventWait() = default;
    ~EventWait();
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    // Waits on the host's descriptors too from now on; SDL's video must be up.
    void Watch(std::vector<DescriptorWaiter::Descriptor> descriptors);
    void Stop();
    // Takes the next event into `event`, waiting up to `timeoutMs` for it; false when the
    // time ran out first or a descriptor signalled (TakeSignal then says so).
    bool Next(SDL_Event& event, int timeoutMs);
    // True once after a descriptor signalled; the descriptors are not watched again until
    // Rearm, so that one that stays readable until it is read does not spin.
    bool TakeSignal();
    // What came was taken: watch again.
    void Rearm();

private:
    bool NextOnX(SDL_Event& event, int timeoutMs);

    SDL_Window* m_pAnchor = nullptr; // never shown
    std::optional<int> m_xDescriptor;
    std::vector<DescriptorWaiter::Descriptor> m_descriptors;
    bool m_bArmed = true;
    bool m_bSignalled = false;
    std::unique_ptr<DescriptorWaiter> m_pWaiter; // off X only
};

} // namespace frontend
