/*
 * Finds the USB disks in sysfs and the folders their file systems are mounted on, reading through
 * HostKernel. ReadUsbDisks follows each "sd" block device to its SCSI device, climbs from there to
 * the USB device, and gathers units of the same SCSI target into one disk. ReadMounts builds a
 * separate table keyed by "major:minor". The same text in a unit's deviceNumbers joins the two,
 * which is how MountedDeviceOf and MountPointOf find a mount. Nothing is kept between calls, so a
 * caller reads again after a change.
 */
#include "platform/host/SysfsDisks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace host {

namespace {

constexpr const char* kBlockFolder = "/sys/block";
constexpr const char* kDevFolder = "/dev/";
constexpr const char* kMountInfo = "/proc/self/mountinfo";
// The attribute only a USB device (not its interfaces) has.
constexpr const char* kUsbDeviceMark = "idVendor";
constexpr const char* kGenericFolder = "scsi_generic";
constexpr const char* kPartitionMark = "partition";
// mountinfo: "id parent major:minor root mount-point ...".
constexpr std::size_t kMountInfoDeviceField = 2;
constexpr std::size_t kMountInfoRootField = 3;
constexpr std::size_t kMountInfoPointField = 4;
constexpr int kOctalEscapeDigits = 3;
constexpr int kOctalBase = 8;

std::string TrimEnd(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

// Works on the text alone. "/sys/block" gives "/sys", and both "/sys" and "/" give "/", so
// repeated calls come to rest at the root.
std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "6:0:0:1" → LUN 1; -1 when the name is not a SCSI address.
int LunOf(const std::string& scsiAddress) {
    int parts[4] = {};
    char extra = 0;
    // The trailing %c catches leftover text: "6:0:0:1" converts four items, "6:0:0:1x" five and
    // "6:0:0" three, and only four is accepted.
    if (std::sscanf(scsiAddress.c_str(), "%d:%d:%d:%d%c", &parts[0], &parts[1], &parts[2],
                    &parts[3], &extra) != 4) {
        return -1;
    }
    return parts[3];
}

// The USB device above a sysfs device path, or "" when there is none.
std::string UsbDeviceAbove(const HostKernel& kernel, std::string path) {
    // Climbs from the inside out, so a disk behind a hub finds its own device before the hub.
    while (path != "/" && !path.empty()) {
        if (kernel.ReadText(path + "/" + kUsbDeviceMark)) {
            return path;
        }
        path = Parent(path);
    }
    return "";
}

int PartitionNumber(const HostKernel& kernel, const std::string& folder) {
    auto text = kernel.ReadText(folder + "/" + kPartitionMark);
    // No "partition" attribute means the folder is not a partition, reported as -1.
    return text ? std::atoi(text->c_str()) : -1;
}

std::vector<std::string> DeviceNumbers(const HostKernel& kernel, const std::string& blockName) {
    const std::string folder = std::string(kBlockFolder) + "/" + blockName;
    std::vector<std::string> numbers;
    if (auto whole = kernel.ReadText(folder + "/dev")) {
        // The numbers are later compared as whole strings with the mount table's keys, so no stray
        // blank may remain.
        numbers.push_back(TrimEnd(*whole));
    }
    std::vector<std::pair<int, std::string>> partitions;
    for (const std::string& name : kernel.ListDir(folder)) {
        // The name test comes first, so folders such as "queue" are not probed for the attribute.
        const int number =
            name.rfind(blockName, 0) == 0 ? PartitionNumber(kernel, folder + "/" + name) : -1;
        if (number < 0) {
            continue;
        }
        if (auto dev = kernel.ReadText(folder + "/" + name + "/dev")) {
            partitions.emplace_back(number, TrimEnd(*dev));
        }
    }
    // ListDir sorts as text, which puts "sdb10" before "sdb2". Sorting by number restores
    // partition order, and MountedDeviceOf picks the first mounted entry.
    std::sort(partitions.begin(), partitions.end());
    for (auto& p : partitions) {
        numbers.push_back(std::move(p.second));
    }
    return numbers;
}

std::optional<HostUnit> ReadUnit(const HostKernel& kernel, const std::string& blockName,
                                 const std::string& scsiDevice) {
    HostUnit unit;
    // The SCSI device's folder is named by its address, whose last number is the LUN. Without one
    // the unit is given up; a missing vendor, model or revision merely stays empty.
    unit.lun = LunOf(LastPart(scsiDevice));
    if (unit.lun < 0) {
        return std::nullopt;
    }
    unit.blockName = blockName;
    unit.node = kDevFolder + blockName;
    const auto generic = kernel.ListDir(scsiDevice + "/" + kGenericFolder);
    if (!generic.empty()) {
        unit.genericNode = kDevFolder + generic.front();
    }
    unit.vendor = TrimEnd(kernel.ReadText(scsiDevice + "/vendor").value_or(""));
    unit.model = TrimEnd(kernel.ReadText(scsiDevice + "/model").value_or(""));
    unit.revision = TrimEnd(kernel.ReadText(scsiDevice + "/rev").value_or(""));
    unit.deviceNumbers = DeviceNumbers(kernel, blockName);
    return unit;
}

} // namespace

std::vector<HostDiskInfo> ReadUsbDisks(const HostKernel& kernel) {
    std::vector<HostDiskInfo> disks;
    for (const std::string& name : kernel.ListDir(kBlockFolder)) {
        // Leaves out optical drives ("sr0"), loop devices and NVMe disks before any link is
        // followed.
        if (name.rfind("sd", 0) != 0) {
            continue;
        }
        // "device" is a link. Only its resolved path runs through the USB device's folder, which
        // the climb below needs.
        auto scsiDevice = kernel.RealPath(std::string(kBlockFolder) + "/" + name + "/device");
        if (!scsiDevice) {
            continue;
        }
        const std::string usb = UsbDeviceAbove(kernel, Parent(*scsiDevice));
        auto unit = ReadUnit(kernel, name, *scsiDevice);
        if (usb.empty() || !unit) {
            continue;
        }
        // The folder above the SCSI device is its target: ".../target6:0:0/6:0:0:0" and
        // ".../target6:0:0/6:0:0:1" share one key, so a card reader's slots become units of one
        // disk.
        const std::string key = Parent(*scsiDevice);
        auto disk = std::find_if(disks.begin(), disks.end(),
                                 [&](const HostDiskInfo& d) { return d.key == key; });
        if (disk == disks.end()) {
            HostDiskInfo info;
            info.key = key;
            info.usbDevice = usb;
            info.serial = TrimEnd(kernel.ReadText(usb + "/serial").value_or(""));
            disks.push_back(std::move(info));
            // push_back may move the vector's elements, so the old iterator cannot be used any
            // more.
            disk = disks.end() - 1;
        }
        disk->units.push_back(std::move(*unit));
    }
    for (auto& disk : disks) {
        // Block names follow the order of discovery, which need not be the order of LUNs.
        std::sort(disk.units.begin(), disk.units.end(),
                  [](const HostUnit& a, const HostUnit& b) { return a.lun < b.lun; });
    }
    return disks;
}

std::string UnescapeMountPath(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash counts as an escape only with three octal digits after it; otherwise it is
        // copied as it stands, as in "a\04".
        const bool escape =
            text[i] == '\\' && i + kOctalEscapeDigits < text.size() &&
            std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        text.begin() + static_cast<std::ptrdiff_t>(i) + 1 + kOctalEscapeDigits,
                        [](char c) { return c >= '0' && c <= '7'; });
        if (escape) {
            out += static_cast<char>(
                std::strtol(text.substr(i + 1, kOctalEscapeDigits).c_str(), nullptr, kOctalBase));
            // Skips the digits, and the loop's own step skips the backslash: "\040" is 4 * 8 = 32,
            // one blank for four characters.
            i += kOctalEscapeDigits;
        } else {
            out += text[i];
        }
    }
    return out;
}

MountTable ReadMounts(const HostKernel& kernel) {
    MountTable mounts;
    // An unreadable mount table counts as one without mounts.
    std::istringstream lines(kernel.ReadText(kMountInfo).value_or(""));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        // Stops after five fields. "36 25 8:17 / /media/a rw" gives "8:17", "/" and "/media/a" at
        // positions 2, 3 and 4. Splitting at blanks works because the path is still escaped, so it
        // must not be unescaped earlier.
        for (std::string word; fields.size() <= kMountInfoPointField && words >> word;) {
            fields.push_back(word);
        }
        // Only a mount of the file system's root is the drive's root.
        if (fields.size() <= kMountInfoPointField || fields[kMountInfoRootField] != "/") {
            continue;
        }
        // emplace leaves an existing key alone, so the first mount of a device wins.
        mounts.emplace(fields[kMountInfoDeviceField],
                       UnescapeMountPath(fields[kMountInfoPointField]));
    }
    return mounts;
}

std::string MountedDeviceOf(const HostUnit& unit, const MountTable& mounts) {
    for (const std::string& number : unit.deviceNumbers) {
        if (mounts.count(number) != 0) {
            return number;
        }
    }
    return "";
}

std::string MountPointOf(const HostUnit& unit, const MountTable& mounts) {
    // Built on MountedDeviceOf, so that the folder and the device number given for a unit belong
    // to the same mount.
    auto found = mounts.find(MountedDeviceOf(unit, mounts));
    return found != mounts.end() ? found->second : "";
}

} // namespace host
