// Tells when the host's block devices or its mount table changed: udev's events for the
// block subsystem, and the mount table's change signal. Without udev (a container), the
// host machine looks at sysfs from time to time instead.
#pragma once

#include "platform/machine/Machine.h"

#include <memory>
#include <vector>

struct udev;
struct udev_monitor;

namespace host {

class UdevMonitor {
public:
    // Null when neither udev nor the mount table can be watched. Without a running udev
    // daemon its monitor would open and stay silent forever, so only the mount table is
    // watched then.
    static std::unique_ptr<UdevMonitor> Open(bool bUdevRunning);
    ~UdevMonitor();
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    bool WatchesDevices() const { return m_pMonitor != nullptr; }
    // True when something changed since the last call; takes every pending event.
    bool TakeChanges();
    // What to wait on for the next change: udev's socket, and the mount table's change
    // signal (which a wait on it takes).
    std::vector<machine::Machine::WaitDescriptor> Descriptors() const;

private:
    UdevMonitor() = default;

    struct udev* m_pUdev = nullptr;
    struct udev_monitor* m_pMonitor = nullptr;
    int m_nMountsFd = -1;
};

} // namespace host
