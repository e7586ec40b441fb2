// Waits on the host's descriptors (udev, the mount table, the session bus) in a thread of
// its own while the front end waits on a window system it cannot wait on beside them (off
// X), and wakes the front end when one of them signals: an idle program then costs the
// host nothing, with no polling.
//
// After a wake the thread waits for the front end to take what came (`Rearm`) before it
// watches again, so a descriptor that stays readable until it is read does not spin.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace frontend {

class DescriptorWaiter {
public:
    struct Descriptor {
        int fd = -1;
        short events = 0; // poll() events
    };

    // `wake` runs in the waiter's thread; it must only post something to the front end.
    explicit DescriptorWaiter(std::function<void()> wake);
    ~DescriptorWaiter();
    DescriptorWaiter(const DescriptorWaiter&) = delete;
    DescriptorWaiter& operator=(const DescriptorWaiter&) = delete;

    // The descriptors to watch from now on.
    void Watch(std::vector<Descriptor> descriptors);
    // True once, after a descriptor signalled; the thread then waits for Rearm.
    bool TakeSignal();
    // The front end took what came: watch again.
    void Rearm();

private:
    void Run();
    void Tell(char command);

    std::function<void()> m_wake;
    int m_control[2] = {-1, -1}; // the front end writes, the thread reads
    std::mutex m_mutex;
    std::vector<Descriptor> m_descriptors; // under m_mutex
    std::atomic<bool> m_bSignalled{false};
    std::thread m_thread;
};

} // namespace frontend
