/*
 * Watches two sources of change: udev's block events and the kernel's mount table. Open sets up
 * whichever it can and gives up only when both fail; a null monitor or a descriptor of -1 marks
 * the one that is absent. A caller waits on Descriptors and then calls TakeChanges, which never
 * blocks and tells only that something changed, not what.
 */
#include "platform/host/UdevMonitor.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <unistd.h>

namespace host {

namespace {

constexpr const char* kBlockSubsystem = "block";
constexpr const char* kMountTable = "/proc/self/mounts";

} // namespace

std::unique_ptr<UdevMonitor> UdevMonitor::Open(bool bUdevRunning) {
    // The constructor is private, out of reach of std::make_unique. From here on the destructor
    // frees whatever was set up, also on the null return.
    std::unique_ptr<UdevMonitor> monitor(new UdevMonitor());
    monitor->m_pUdev = bUdevRunning ? udev_new() : nullptr;
    if (monitor->m_pUdev != nullptr) {
        // Events named "udev" come after the daemon has handled them, when the device nodes are in
        // place; "kernel" events would come earlier.
        udev_monitor* m = udev_monitor_new_from_netlink(monitor->m_pUdev, "udev");
        if (m != nullptr &&
            udev_monitor_filter_add_match_subsystem_devtype(m, kBlockSubsystem, nullptr) >= 0 &&
            udev_monitor_enable_receiving(m) >= 0) {
            monitor->m_pMonitor = m;
        } else if (m != nullptr) {
            udev_monitor_unref(m);
        }
    }
    // The mount table signals a change to whoever polls it.
    monitor->m_nMountsFd = ::open(kMountTable, O_RDONLY | O_CLOEXEC);
    if (monitor->m_pMonitor == nullptr && monitor->m_nMountsFd < 0) {
        return nullptr;
    }
    return monitor;
}

UdevMonitor::~UdevMonitor() {
    if (m_pMonitor != nullptr) {
        udev_monitor_unref(m_pMonitor);
    }
    if (m_pUdev != nullptr) {
        udev_unref(m_pUdev);
    }
    if (m_nMountsFd >= 0) {
        ::close(m_nMountsFd);
    }
}

std::vector<machine::Machine::WaitDescriptor> UdevMonitor::Descriptors() const {
    std::vector<machine::Machine::WaitDescriptor> descriptors;
    if (m_pMonitor != nullptr) {
        descriptors.push_back({udev_monitor_get_fd(m_pMonitor), POLLIN});
    }
    if (m_nMountsFd >= 0) {
        // A file in /proc always counts as readable, so waiting for POLLIN would return at once. A
        // changed table shows as POLLPRI.
        descriptors.push_back({m_nMountsFd, POLLPRI});
    }
    return descriptors;
}

bool UdevMonitor::TakeChanges() {
    bool changed = false;
    if (m_pMonitor != nullptr) {
        pollfd events{udev_monitor_get_fd(m_pMonitor), POLLIN, 0};
        // The zero timeout only looks. Draining the queue makes a burst of events, such as a disk
        // with its partitions, one change.
        while (::poll(&events, 1, 0) > 0 && (events.revents & POLLIN) != 0) {
            udev_device* device = udev_monitor_receive_device(m_pMonitor);
            if (device == nullptr) {
                break;
            }
            udev_device_unref(device);
            changed = true;
        }
    }
    if (m_nMountsFd >= 0) {
        pollfd mounts{m_nMountsFd, POLLPRI, 0};
        if (::poll(&mounts, 1, 0) > 0 && (mounts.revents & (POLLPRI | POLLERR)) != 0) {
            changed = true;
        }
    }
    return changed;
}

} // namespace host
