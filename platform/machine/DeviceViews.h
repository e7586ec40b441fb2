// Every view the operating system keeps of the plugged flash disks, kept up to date on
// plug and unplug:
// - NT family: disk device interfaces, the device tree (USB device, one node per unit in
//   unit order, a unit's volume as its child), "SYSTEM\MountedDevices" (whose records
//   outlive the disk, so a unit that comes back gets its volume and, when free, its letter
//   again),
//   "SYSTEM\CurrentControlSet\Services\Disk\Enum" and the device records under
//   "SYSTEM\CurrentControlSet\Enum" with their FriendlyName;
// - 9x family: "Config Manager\Enum" entries under HKEY_DYN_DATA and the device records
//   under HKEY_LOCAL_MACHINE "Enum" (RevisionLevel, CurrentDriveLetterAssignment,
//   DeviceDesc);
// - both: the logical drives (the ASPI bus is the machine's own).
// Each plugged disk has records of its own: a disk whose serial another plugged disk holds
// gets identifiers the system makes up, as a PnP manager never gives two devices one.
#pragma once

#include "platform/machine/DeviceTree.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace machine {

class Drives;
class FlashDisk;
class Registry;
struct OsProfile;

struct DeviceInterface {
    std::string classGuid; // lower case, with braces
    std::string path;      // as the setup library gives it
    DeviceTree::Node node; // the device's node
    bool detailReadable = true;
};

class DeviceViews {
public:
    DeviceViews(const OsProfile& os, Registry& registry, Drives& drives);

    void OnPlug(FlashDisk& disk);
    void OnUnplug(const FlashDisk& disk);

    const std::vector<DeviceInterface>& Interfaces() const { return m_interfaces; }
    const DeviceTree& Tree() const { return m_tree; }

    // The drive letter a plugged disk's unit got (upper case), 0 when it has none.
    char LetterOf(const FlashDisk& disk, int unit) const;

    // Lists unit 1 before unit 0 (device interfaces, configuration-manager entries) from
    // the disk's next plug on, as some systems do.
    void ListUnit1First(const std::string& diskName, bool first);

    // Names the views use for a unit of a plugged disk (exposed for tests).
    static std::string UnitInstanceId(const FlashDisk& disk, int unit);
    std::string HardwareKey(const FlashDisk& disk, int unit) const;

    static constexpr const char* kMountedDevicesKey = "SYSTEM\\MountedDevices";
    static constexpr const char* kDiskEnumKey = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";
    static constexpr const char* kNtEnumKey = "SYSTEM\\CurrentControlSet\\Enum";
    static constexpr const char* kConfigManagerKey = "Config Manager\\Enum";
    static constexpr const char* k9xEnumKey = "Enum";

private:
    struct PluggedDisk {
        const FlashDisk* disk = nullptr;
        std::array<char, 2> letters{0, 0};
        DeviceTree::Node usbNode = 0;
        std::vector<std::string> enumKeys;      // HKLM keys made for the disk
        std::vector<std::string> configEntries; // HKDD entries (9x)
    };
    // A volume the mount manager has met: its device and its name, kept after it goes.
    struct KnownVolume {
        std::string instanceId;
        std::string volumeName;
    };

    void BuildBaseViews();
    void BuildNtBase();
    void Build9xBase();
    void GiveNames(FlashDisk& disk) const;
    void GiveLetters(PluggedDisk& p);
    char RememberedLetter(const FlashDisk& disk, int unit) const;
    const KnownVolume& VolumeOf(const FlashDisk& disk, int unit);
    void PlugNt(PluggedDisk& p, const std::vector<int>& order);
    void Plug9x(PluggedDisk& p, const std::vector<int>& order);
    static std::vector<std::uint8_t> MountedRecord(const KnownVolume& volume);
    void AddMountedRecord(char letter, const KnownVolume& volume);
    void RewriteDiskEnum();
    std::string NextConfigEntryName();
    const PluggedDisk* Find(const FlashDisk& disk) const;

    const OsProfile& m_os;
    Registry& m_registry;
    Drives& m_drives;
    DeviceTree m_tree;
    DeviceTree::Node m_usbHub = 0;
    std::vector<DeviceInterface> m_interfaces;
    std::vector<PluggedDisk> m_plugged; // in plug order
    std::set<std::string> m_unit1First;
    std::map<std::string, KnownVolume> m_volumes; // by the unit's instance identifier
    std::uint32_t m_nextVolume = 1;
    std::uint32_t m_nextConfigEntry = 0;
};

} // namespace machine
