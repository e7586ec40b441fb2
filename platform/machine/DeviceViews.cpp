/*
 * Shows the plugged flash disks in the form each system family gives them: on NT, tree nodes,
 * interfaces, registry keys, mounted-device records and a numbered disk list; on 9x, configuration
 * entries and the hardware records they point to. The constructor writes the fixed hardware.
 * OnPlug then settles names and letters, lets the family's method write its views and stores the
 * PluggedDisk, whose saved node and keys tell OnUnplug what to take away. The volumes in m_volumes
 * and the mounted-device records outlive an unplug, so a returning disk can get its letter back.
 */
#include "platform/machine/DeviceViews.h"

#include "platform/machine/DeviceNames.h"
#include "platform/machine/Drives.h"
#include "platform/machine/FlashDisk.h"
#include "platform/machine/OsProfile.h"
#include "platform/machine/Registry.h"

#include <algorithm>
#include <cstdio>

namespace machine {

namespace {

// The volume interface class, as mounted-device records end with it.
constexpr const char* kVolumeClassText = "{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";

// The fixed disk every machine has, behind drive C:.
constexpr const char* kIdeDiskInstance =
    "IDE\\DiskST380011A_____________________3.06____\\5&2C5C2C4D&0&0.0.0";
// Ends with "#" so that the interface class text can be appended directly.
constexpr const char* kIdeDiskInterface =
    "\\\\?\\ide#diskst380011a_____________________3.06____#5&2c5c2c4d&0&0.0.0#";
constexpr const char* kIdeVolumeInstance =
    "STORAGE\\Volume\\1&30A96598&0&Signature92A4E2C9Offset7E00Length12A1E4E00";
// A basic disk's record is its signature and the partition's offset, not a text.
const std::vector<std::uint8_t> kIdeMountedRecord{0xC9, 0xE2, 0xA4, 0x92, 0x00, 0x7E,
                                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

constexpr const char* kUsbControllerInstance =
    "PCI\\VEN_8086&DEV_7112&SUBSYS_00000000&REV_01\\2&EBB567F&0&3A";
constexpr const char* kUsbHubInstance = "USB\\ROOT_HUB\\3&2A9A1CC&0";
constexpr const char* kUsbDeviceInstancePrefix = "USB\\VID_0D5A&PID_4F27\\";

// The generic hardware identifier every USB disk has besides its own.
constexpr const char* kGenericDiskId = "GenDisk";
// Identifiers the system makes for a device whose serial is not unique: the USB device's
// and, from it, the start of its units'.
constexpr const char* kMadeUsbInstanceStart = "6&";
constexpr const char* kMadeUnitIdStart = "7&";
constexpr const char* kMadeIdEnd = "&0";
constexpr const char* kIdeHardwareKey9x =
    "ESDI\\GENERIC_IDE__DISK_TYPE47_\\MF&CHILD0000&PCI&VEN_8086&DEV_7111&SUBSYS_00000000&REV_01&"
    "BUS_00&DEV_07&FUNC_0100";

// Each char becomes one code unit with a zero high byte, which is right for the ASCII identifiers
// built here. No terminating zero is added, and the length matters because records are compared
// byte for byte.
std::vector<std::uint8_t> Utf16Le(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (char c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

std::string Replace(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

std::string Hex8(std::uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", value);
    return buf;
}

constexpr const char* kDosDevicesPrefix = "\\DosDevices\\";

std::string DosDeviceName(char letter) {
    return kDosDevicesPrefix + std::string(1, letter) + ":";
}

// The made-up identifiers stay the same for a disk from one plug to the next, as they do
// for a device that stays in its port.
std::string MadeId(const char* start, const std::string& seed) {
    // Gives the start, eight lower-case hex digits and the end, in the shape "6&xxxxxxxx&0".
    return start + ToLowerAscii(Hex8(names::StableHash(seed))) + kMadeIdEnd;
}

} // namespace

DeviceViews::DeviceViews(const OsProfile& os, Registry& registry, Drives& drives)
    : m_os(os), m_registry(registry), m_drives(drives) {
    BuildBaseViews();
}

void DeviceViews::BuildBaseViews() {
    if (m_os.Is9x()) {
        Build9xBase();
    } else {
        BuildNtBase();
    }
}

// Builds two branches below the root: IDE channel, disk and volume, and USB controller and hub.
// PlugNt hangs every flash disk under m_usbHub, so this has to run before the first plug.
void DeviceViews::BuildNtBase() {
    auto ideChannel = m_tree.Add(m_tree.RootNode(), "PCIIDE\\IDECHANNEL\\4&1F1B2B0&0&0");
    auto ideDisk = m_tree.Add(ideChannel, kIdeDiskInstance);
    m_tree.Add(ideDisk, kIdeVolumeInstance);
    m_interfaces.push_back({kDiskInterfaceClassText,
                            std::string(kIdeDiskInterface) + kDiskInterfaceClassText, ideDisk});
    auto controller = m_tree.Add(m_tree.RootNode(), kUsbControllerInstance);
    m_usbHub = m_tree.Add(controller, kUsbHubInstance);

    m_registry.SetBinary(Hive::LocalMachine, kMountedDevicesKey,
                         "\\DosDevices\\C:", kIdeMountedRecord);
    std::string ideEnum = std::string(kNtEnumKey) + "\\" + kIdeDiskInstance;
    m_registry.SetString(Hive::LocalMachine, ideEnum, "FriendlyName", "ST380011A");
    m_registry.SetString(Hive::LocalMachine, ideEnum, "DeviceDesc", "Disk drive");
    // Nothing is plugged in yet, so this lists the fixed disk alone, as "0" with a Count of 1.
    RewriteDiskEnum();
}

// Writes three configuration entries, of which only the IDE disk also gets a record under the
// enumerator key. The entry's HardWareKey text is the path of that record below k9xEnumKey, the
// same link Plug9x makes for each unit.
void DeviceViews::Build9xBase() {
    std::string root = std::string(kConfigManagerKey) + "\\" + NextConfigEntryName();
    m_registry.SetString(Hive::DynData, root, "HardWareKey", "HTREE\\ROOT\\0");
    std::string pci = std::string(kConfigManagerKey) + "\\" + NextConfigEntryName();
    m_registry.SetString(Hive::DynData, pci, "HardWareKey", "ROOT\\*PNP0A03\\0000");
    std::string ide = std::string(kConfigManagerKey) + "\\" + NextConfigEntryName();
    m_registry.SetString(Hive::DynData, ide, "HardWareKey", kIdeHardwareKey9x);
    std::string ideEnum = std::string(k9xEnumKey) + "\\" + kIdeHardwareKey9x;
    m_registry.SetString(Hive::LocalMachine, ideEnum, "DeviceDesc", "GENERIC IDE  DISK TYPE47");
    m_registry.SetString(Hive::LocalMachine, ideEnum, "CurrentDriveLetterAssignment", "C");
}

// The counter only goes up, so a name is not given twice. Counter 0 gives "029A3B00", whose
// leading zero is cut to make "C29A3B00"; counter 1 gives "C29A3B48".
std::string DeviceViews::NextConfigEntryName() {
    return "C" + Hex8(0x29A3B00u + 0x48u * m_nextConfigEntry++).substr(1);
}

std::string DeviceViews::UnitInstanceId(const FlashDisk& disk, int unit) {
    return disk.InstanceId(unit);
}

// The result serves both as the HardWareKey value and as the path of the unit's record, so the two
// places must get the same text.
std::string DeviceViews::HardwareKey(const FlashDisk& disk, int unit) const {
    std::string id = ToUpperAscii(disk.UnitId(unit));
    // Windows Me keys end with the unit identifier and the logical unit of the target.
    if (m_os.version == OsVersion::WinMe) {
        return names::HardwareKeyPrefixMe(disk.Identity()) + id + "&0";
    }
    return names::HardwareKeyPrefix98(disk.Identity()) + id;
}

// Remembered by disk name and read only in OnPlug, so a change shows at the next plug; a disk
// already plugged in keeps its order.
void DeviceViews::ListUnit1First(const std::string& diskName, bool first) {
    if (first) {
        m_unit1First.insert(diskName);
    } else {
        m_unit1First.erase(diskName);
    }
}

// Compares addresses, not names or serials. The result points into m_plugged, so it must not be
// kept across a plug or unplug.
const DeviceViews::PluggedDisk* DeviceViews::Find(const FlashDisk& disk) const {
    for (const auto& p : m_plugged) {
        if (p.disk == &disk) {
            return &p;
        }
    }
    return nullptr;
}

// Gives 0 when the disk is not plugged in, when the unit is neither 0 nor 1, or when the unit got
// no letter.
char DeviceViews::LetterOf(const FlashDisk& disk, int unit) const {
    const PluggedDisk* p = Find(disk);
    return p != nullptr && unit >= 0 && unit < 2 ? p->letters[static_cast<std::size_t>(unit)] : 0;
}

// The order of steps matters: PlugNt reads the names back from the disk, and both family methods
// write the letters into their records, so names and letters are settled first. Plugging in a disk
// that is already there does nothing.
void DeviceViews::OnPlug(FlashDisk& disk) {
    if (Find(disk) != nullptr) {
        return;
    }
    GiveNames(disk);
    PluggedDisk p;
    p.disk = &disk;
    GiveLetters(p);
    std::vector<int> order;
    for (int unit = 0; unit < disk.UnitCount(); ++unit) {
        order.push_back(unit);
    }
    // The order affects only how the units are listed: the interfaces on NT, the configuration
    // entries on 9x. Names and letters are given in unit order all the same.
    if (m_unit1First.count(disk.Name()) > 0) {
        std::reverse(order.begin(), order.end());
    }
    if (m_os.Is9x()) {
        Plug9x(p, order);
    } else {
        PlugNt(p, order);
    }
    m_plugged.push_back(std::move(p));
    // Has to follow the push_back, since the list is built from m_plugged.
    if (!m_os.Is9x()) {
        RewriteDiskEnum();
    }
}

// The first disk with a given serial uses it for both names; another one plugged in beside it gets
// made-up names instead. The check covers m_plugged, so it must run before this disk is added
// there.
void DeviceViews::GiveNames(FlashDisk& disk) const {
    const bool serialTaken = std::any_of(m_plugged.begin(), m_plugged.end(), [&](const auto& p) {
        return EqualsNoCase(p.disk->Names().usbInstance, disk.Serial());
    });
    if (!serialTaken) {
        disk.SetNames({disk.Serial(), disk.Serial()});
        return;
    }
    std::string usbInstance = MadeId(kMadeUsbInstanceStart, disk.Name());
    // Hashed from the made-up USB name, so both identifiers depend on the disk's name alone.
    std::string unitIdBase = MadeId(kMadeUnitIdStart, usbInstance);
    disk.SetNames({std::move(usbInstance), std::move(unitIdBase)});
}

void DeviceViews::GiveLetters(PluggedDisk& p) {
    const FlashDisk& disk = *p.disk;
    // A unit takes the letter it had when that letter is free, else its own letter when
    // that is free, else the first free one, as Windows does.
    for (int unit = 0; unit < disk.UnitCount() && unit < 2; ++unit) {
        // A unit without a letter of its own gets none, and its old records are not looked at.
        char own = disk.Letter(unit);
        if (own == 0) {
            continue;
        }
        char letter = RememberedLetter(disk, unit);
        if (letter == 0 || m_drives.IsPresent(letter)) {
            // For example, with remembered F in use and own E free, the unit gets E. With both in
            // use FirstFreeLetter decides, and a 0 from it leaves the unit without a letter.
            letter = m_drives.IsPresent(own) ? m_drives.FirstFreeLetter() : own;
        }
        if (letter != 0) {
            p.letters[static_cast<std::size_t>(unit)] = letter;
            // Mounted inside the loop, so that the search for unit 1 already finds unit 0's letter
            // in use.
            m_drives.Mount(letter, disk, unit);
        }
    }
}

// The letter whose mounted-device record still names the unit's volume, 0 when none does.
char DeviceViews::RememberedLetter(const FlashDisk& disk, int unit) const {
    auto known = m_volumes.find(disk.InstanceId(unit));
    auto mounted = m_registry.Open(Hive::LocalMachine, kMountedDevicesKey);
    if (m_os.Is9x() || known == m_volumes.end() || !mounted) {
        return 0;
    }
    // Built by the same function that AddMountedRecord uses, because only an exact match of the
    // bytes counts.
    const auto record = MountedRecord(known->second);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const RegValue* dos = mounted->Value(DosDeviceName(letter));
        if (dos != nullptr && dos->data == record) {
            return letter;
        }
    }
    return 0;
}

// A volume gets its identifiers the first time its instance identifier is seen and keeps them,
// which is what lets RememberedLetter match after a new plug. The counter moves on between the two
// texts: if it stands at 1, the instance holds 00000001 and the volume name starts with 6E0E5A32.
const DeviceViews::KnownVolume& DeviceViews::VolumeOf(const FlashDisk& disk, int unit) {
    auto [it, added] = m_volumes.try_emplace(disk.InstanceId(unit));
    if (added) {
        it->second.instanceId = "STORAGE\\RemovableMedia\\7&" + Hex8(m_nextVolume++) + "&0&RM";
        it->second.volumeName =
            "\\??\\Volume{" + Hex8(0x6E0E5A30u + m_nextVolume) + "-7C1B-11D9-A9C1-806D6172696F}";
    }
    return it->second;
}

// Adds the USB device under the hub, the units under it, and a volume under each unit that has a
// letter. The units index two-element arrays, so a disk may have no more than two.
void DeviceViews::PlugNt(PluggedDisk& p, const std::vector<int>& order) {
    const FlashDisk& disk = *p.disk;
    const InquiryIdentity identity = disk.Identity();
    p.usbNode =
        m_tree.Add(m_usbHub, kUsbDeviceInstancePrefix + ToUpperAscii(disk.Names().usbInstance));
    std::array<DeviceTree::Node, 2> unitNodes{};
    // The tree keeps the units in unit order whatever order the interfaces are listed in.
    for (int unit = 0; unit < disk.UnitCount(); ++unit) {
        std::string instance = UnitInstanceId(disk, unit);
        auto node = m_tree.Add(p.usbNode, instance);
        unitNodes[static_cast<std::size_t>(unit)] = node;
        char letter = p.letters[static_cast<std::size_t>(unit)];
        if (letter != 0) {
            const KnownVolume& volume = VolumeOf(disk, unit);
            m_tree.Add(node, volume.instanceId);
            AddMountedRecord(letter, volume);
        }
        std::string enumKey = std::string(kNtEnumKey) + "\\" + instance;
        m_registry.Create(Hive::LocalMachine, enumKey);
        if (disk.Description().hasFriendlyName) {
            m_registry.SetString(Hive::LocalMachine, enumKey, "FriendlyName",
                                 names::FriendlyName(identity));
        }
        m_registry.SetString(Hive::LocalMachine, enumKey, "DeviceDesc", "Disk drive");
        m_registry.SetString(Hive::LocalMachine, enumKey, "Class", "DiskDrive");
        m_registry.SetMultiString(Hive::LocalMachine, enumKey, "HardwareID",
                                  {names::UsbstorHardwareId(identity), kGenericDiskId});
        // Saved so that OnUnplug deletes exactly the keys made here.
        p.enumKeys.push_back(enumKey);
    }
    // The nodes come from unitNodes by unit number, so an interface points at its own unit even
    // when the order is reversed.
    for (int unit : order) {
        m_interfaces.push_back({kDiskInterfaceClassText, disk.InterfacePath(unit),
                                unitNodes[static_cast<std::size_t>(unit)],
                                disk.Description().interfaceDetailReadable});
    }
}

std::vector<std::uint8_t> DeviceViews::MountedRecord(const KnownVolume& volume) {
    return Utf16Le("\\??\\" + Replace(volume.instanceId, '\\', '#') + "#" + kVolumeClassText);
}

void DeviceViews::AddMountedRecord(char letter, const KnownVolume& volume) {
    auto record = MountedRecord(volume);
    const std::string dosName = DosDeviceName(letter);
    // A volume holds one letter: a record of another letter that still names it is left
    // from a letter that something else holds now.
    auto mounted = m_registry.Create(Hive::LocalMachine, kMountedDevicesKey);
    // The names are gathered first, so that nothing is removed while the values are being walked.
    std::vector<std::string> stale;
    for (const auto& value : mounted->Values()) {
        // Only names starting with the letter prefix qualify; the value under the volume's own
        // name holds the same bytes and must stay. If the volume moves from F to E, the record of
        // F goes.
        if (value.name.rfind(kDosDevicesPrefix, 0) == 0 && value.name != dosName &&
            value.data == record) {
            stale.push_back(value.name);
        }
    }
    for (const auto& name : stale) {
        mounted->RemoveValue(name);
    }
    m_registry.SetBinary(Hive::LocalMachine, kMountedDevicesKey, volume.volumeName, record);
    // The record is moved away here, so this must stay its last use.
    m_registry.SetBinary(Hive::LocalMachine, kMountedDevicesKey, dosName, std::move(record));
}

// Each unit gets a configuration entry and, under the enumerator key, the hardware record it
// points to. Entry names rise in the order given, so that order decides which unit has the lower
// one.
void DeviceViews::Plug9x(PluggedDisk& p, const std::vector<int>& order) {
    const FlashDisk& disk = *p.disk;
    const InquiryIdentity identity = disk.Identity();
    for (int unit : order) {
        std::string hardwareKey = HardwareKey(disk, unit);
        std::string entry = std::string(kConfigManagerKey) + "\\" + NextConfigEntryName();
        m_registry.SetString(Hive::DynData, entry, "HardWareKey", hardwareKey);
        m_registry.SetDword(Hive::DynData, entry, "Problem", 0);
        m_registry.SetDword(Hive::DynData, entry, "Status", 0x0180600A);
        p.configEntries.push_back(entry);

        std::string record = std::string(k9xEnumKey) + "\\" + hardwareKey;
        m_registry.SetString(Hive::LocalMachine, record, "DeviceDesc",
                             names::DeviceDesc9x(identity));
        m_registry.SetString(Hive::LocalMachine, record, "Class", "DiskDrive");
        m_registry.SetString(Hive::LocalMachine, record, "Manufacturer",
                             names::Manufacturer9x(identity));
        m_registry.SetString(Hive::LocalMachine, record, "RevisionLevel",
                             names::RevisionLevel9x(identity));
        char letter = p.letters[static_cast<std::size_t>(unit)];
        // Without a letter the value is left out, not written empty.
        if (letter != 0) {
            m_registry.SetString(Hive::LocalMachine, record, "CurrentDriveLetterAssignment",
                                 std::string(1, letter));
        }
        p.enumKeys.push_back(record);
    }
}

// Undoes what OnPlug did, working from the saved PluggedDisk; a disk that is not plugged in is
// ignored.
void DeviceViews::OnUnplug(const FlashDisk& disk) {
    auto it = std::find_if(m_plugged.begin(), m_plugged.end(),
                           [&](const PluggedDisk& p) { return p.disk == &disk; });
    if (it == m_plugged.end()) {
        return;
    }
    for (char letter : it->letters) {
        if (letter != 0) {
            m_drives.Unmount(letter);
        }
    }
    // Node numbers start at 1, so 0 means that the disk has no tree node, as on 9x.
    if (it->usbNode != 0) {
        // Interfaces go with their nodes.
        std::erase_if(m_interfaces, [&](const DeviceInterface& i) {
            // Must happen before the Remove below: Parent gives nothing for a node that is gone,
            // and the interface would stay listed.
            auto parent = m_tree.Parent(i.node);
            return parent && *parent == it->usbNode;
        });
        m_tree.Remove(it->usbNode);
    }
    // The mounted-device records stay: the volume and its letter are known when it returns.
    for (const auto& key : it->enumKeys) {
        m_registry.DeleteKey(Hive::LocalMachine, key);
    }
    for (const auto& entry : it->configEntries) {
        m_registry.DeleteKey(Hive::DynData, entry);
    }
    // Comes after the last use of the iterator and before the disk list is rebuilt from m_plugged.
    m_plugged.erase(it);
    if (!m_os.Is9x()) {
        RewriteDiskEnum();
    }
}

// The fixed disk is "0", followed by the flash disks in plug order and their units in unit order.
// One disk with two units gives "1" and "2" and a Count of 3. Pulling out a disk moves the later
// ones down.
void DeviceViews::RewriteDiskEnum() {
    std::vector<std::string> devices{kIdeDiskInstance};
    for (const auto& p : m_plugged) {
        for (int unit = 0; unit < p.disk->UnitCount(); ++unit) {
            devices.push_back(UnitInstanceId(*p.disk, unit));
        }
    }
    // Rewritten in place, so a key the program holds open sees the new list.
    auto key = m_registry.Create(Hive::LocalMachine, kDiskEnumKey);
    std::vector<std::string> stale;
    for (const auto& value : key->Values()) {
        // Only names made of digits are list entries; this keeps "Count" and "NextInstance" from
        // being treated as stale.
        bool numbered =
            !value.name.empty() && std::all_of(value.name.begin(), value.name.end(),
                                               [](char c) { return c >= '0' && c <= '9'; });
        // Nine digits fit the result of std::stoul, so the length test, which comes first, keeps
        // it from throwing on a longer name. With one device left, "1" and "2" are stale and "0"
        // stays.
        if (numbered && (value.name.size() > 9 || std::stoul(value.name) >= devices.size())) {
            stale.push_back(value.name);
        }
    }
    for (const auto& name : stale) {
        key->RemoveValue(name);
    }
    for (std::size_t i = 0; i < devices.size(); ++i) {
        m_registry.SetString(Hive::LocalMachine, kDiskEnumKey, std::to_string(i), devices[i]);
    }
    m_registry.SetDword(Hive::LocalMachine, kDiskEnumKey, "Count",
                        static_cast<std::uint32_t>(devices.size()));
    m_registry.SetDword(Hive::LocalMachine, kDiskEnumKey, "NextInstance",
                        static_cast<std::uint32_t>(devices.size()));
}

} // namespace machine
