// The host's SCSI disks on the USB bus as sysfs shows them, and where their file systems
// are mounted.
#pragma once

#include "platform/host/HostKernel.h"

#include <map>
#include <string>
#include <vector>

namespace host {

// One logical unit of a USB disk: a SCSI device of the disk's target.
struct HostUnit {
    int lun = 0;
    std::string blockName;   // "sdb"
    std::string node;        // "/dev/sdb"
    std::string genericNode; // "/dev/sg1"; empty when the sg driver has none for it
    // The identification the kernel read from the unit, blanks at the end taken off.
    std::string vendor;
    std::string model;
    std::string revision;
    // "major:minor" of the whole unit, then of its partitions in partition order.
    std::vector<std::string> deviceNumbers;
};

// One USB disk: the SCSI target behind one USB device, with its units by LUN.
struct HostDiskInfo {
    std::string key;       // the target's sysfs path: it names the disk while plugged
    std::string usbDevice; // the USB device's sysfs path
    std::string serial;    // the USB device's serial; may be empty
    std::vector<HostUnit> units;
};

// Disks whose SCSI device hangs below a USB device, in the order of their first unit's
// name. Other disks (SATA, NVMe, virtual) are left out.
std::vector<HostDiskInfo> ReadUsbDisks(const HostKernel& kernel);

// "major:minor" to the host folder where that device's file system is mounted (the first
// mount of its root).
using MountTable = std::map<std::string, std::string>;
MountTable ReadMounts(const HostKernel& kernel);
// The mount table's escapes ("\040" for a blank) undone.
std::string UnescapeMountPath(const std::string& text);

// The host folder of a unit's file system: the whole unit's, else its first mounted
// partition's; empty when none is mounted.
std::string MountPointOf(const HostUnit& unit, const MountTable& mounts);
// The "major:minor" of the device whose mount MountPointOf gives; empty when none.
std::string MountedDeviceOf(const HostUnit& unit, const MountTable& mounts);

} // namespace host
