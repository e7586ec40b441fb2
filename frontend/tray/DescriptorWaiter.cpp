/*
 * Waits in a background thread until one of a set of descriptors has an event, then sets a flag
 * and calls the wake function on that thread. Commands reach the thread as single bytes through a
 * pipe that the same poll watches, so even a sleeping wait notices them. After a wake the
 * descriptors are left out of the poll until Rearm, since an event still pending would otherwise
 * wake it over and over.
 */
#include "frontend/tray/DescriptorWaiter.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace frontend {

namespace {

constexpr char kRearm = 'r';
constexpr char kChanged = 'c'; // the set of descriptors changed
constexpr char kQuit = 'q';

} // namespace

DescriptorWaiter::DescriptorWaiter(std::function<void()> wake) : m_wake(std::move(wake)) {
    if (::pipe2(m_control, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for the event wait");
    }
    m_thread = std::thread([this] { Run(); });
}

DescriptorWaiter::~DescriptorWaiter() {
    Tell(kQuit);
    // The thread still reads the pipe until it sees the quit command, so the ends are closed only
    // after the join.
    m_thread.join();
    ::close(m_control[0]);
    ::close(m_control[1]);
}

void DescriptorWaiter::Watch(std::vector<Descriptor> descriptors) {
    {
        std::lock_guard lock(m_mutex);
        m_descriptors = std::move(descriptors);
    }
    Tell(kChanged);
}

bool DescriptorWaiter::TakeSignal() {
    return m_bSignalled.exchange(false);
}

void DescriptorWaiter::Rearm() {
    Tell(kRearm);
}

void DescriptorWaiter::Tell(char command) {
    while (::write(m_control[1], &command, 1) < 0 && errno == EINTR) {
    }
}

void DescriptorWaiter::Run() {
    bool armed = true;
    for (;;) {
        std::vector<pollfd> fds{{m_control[0], POLLIN, 0}};
        if (armed) {
            std::lock_guard lock(m_mutex);
            for (const Descriptor& d : m_descriptors) {
                fds.push_back({d.fd, d.events, 0});
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            char command = 0;
            if (::read(m_control[0], &command, 1) != 1 || command == kQuit) {
                return;
            }
            // A changed set does not arm a disarmed wait; it only makes the loop build the poll
            // list again.
            armed = armed || command == kRearm;
            continue;
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents != 0) {
                armed = false;
                // Set before the wake, so that whoever reacts to it finds the signal in
                // TakeSignal.
                m_bSignalled = true;
                m_wake();
                break;
            }
        }
    }
}

} // namespace frontend
