// Names for the main window's drive list, from the system's own description of each
// disk's unit-0 device: FriendlyName on the NT family, DeviceDesc on the 9x family.
//
// The list of devices (the disk driver's list on NT, the configuration manager's on 9x) is
// read once per scan and searched for each disk, so naming 16 disks does not read the
// list 16 times.
#include "disk/ByteOrder.h"
#include "disk/CDiskDiscovery.h"
#include "disk/DiscoveryText.h"
#include "disk/RegistryText.h"

#include <vector>

namespace {

// Both versions are compared for equality, so under any other major version no list is read and
// the names stay as they are.
constexpr DWORD kNtMajorVersion = 5;
constexpr DWORD k9xMajorVersion = 4;
constexpr char kDiskListKey[] = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";
constexpr char kDeviceRecordFormat[] = "SYSTEM\\CurrentControlSet\\Enum\\%s";
constexpr char kCountValue[] = "Count";
constexpr char kFriendlyNameValue[] = "FriendlyName";
constexpr char kDeviceDescValue[] = "DeviceDesc";
constexpr int kPatternSize = 260;

// The unit pattern: the slot's unit-0 identifier in lower case.
void UnitPattern(const DiskSlot& slot, char (&pattern)[kPatternSize]) {
    // The list entries are folded to lower case before the search, so the identifier must be
    // folded too.
    CopyText(pattern, sizeof pattern, slot.unit0Id);
    FoldToLower(pattern);
}

} // namespace

// The devices as read: instance identifiers of the disk driver's list (NT), or hardware
// keys of the configuration manager's list (9x), in list order.
struct CDiskDiscovery::DeviceNameList {
    std::vector<CString> entries;

    // Count tells how many entries there are, and the values named "0", "1" and so on hold one
    // device each. A missing key or Count gives an empty list, and a number without a readable
    // value is skipped.
    static DeviceNameList ReadNt() {
        DeviceNameList list;
        HKEY key = nullptr;
        if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kDiskListKey, &key) != ERROR_SUCCESS) {
            return list;
        }
        BYTE countBytes[4] = {};
        DWORD type = REG_DWORD;
        DWORD size = sizeof countBytes;
        if (RegQueryValueExA(key, kCountValue, nullptr, &type, countBytes, &size) ==
            ERROR_SUCCESS) {
            // As a signed number, a count of 0x80000000 or more becomes negative and the loop does
            // not run.
            const LONG count = static_cast<LONG>(ReadLittleEndian32(countBytes));
            for (LONG i = 0; i < count; ++i) {
                CString name;
                name.Format("%ld", static_cast<long>(i));
                bool found = false;
                CString device = ReadTextValue(key, name, &found);
                if (found) {
                    list.entries.push_back(device);
                }
            }
        }
        RegCloseKey(key);
        return list;
    }

    // Reads the hardware key of each configuration-manager entry. Unreadable entries are left out,
    // so a position in this list need not equal the entry's index in the registry.
    static DeviceNameList Read9x() {
        DeviceNameList list;
        HKEY key = nullptr;
        if (RegOpenKeyA(HKEY_DYN_DATA, kConfigManagerKey, &key) != ERROR_SUCCESS) {
            return list;
        }
        // Stays 0 if the query below fails, which gives an empty list.
        DWORD count = 0;
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
        for (DWORD i = 0; i < count; ++i) {
            CString hardwareKey;
            if (ReadHardwareKey(key, i, hardwareKey)) {
                list.entries.push_back(hardwareKey);
            }
        }
        RegCloseKey(key);
        return list;
    }
};

// Reads the device list once and shares it through m_pNames while the used slots are named. A slot
// whose lookup finds nothing keeps the name it had.
void CDiskDiscovery::NameUsedSlots(LPCSTR busOrModel, LPCSTR revision) {
    DeviceNameList devices = m_osvi.dwMajorVersion == kNtMajorVersion   ? DeviceNameList::ReadNt()
                             : m_osvi.dwMajorVersion == k9xMajorVersion ? DeviceNameList::Read9x()
                                                                        : DeviceNameList();
    // This points at a local variable, so it must be null again before the method returns;
    // otherwise a later LookUpDisplayName would use a destroyed list.
    m_pNames = &devices;
    for (DiskSlot& slot : m_table.slots) {
        if (slot.IsUsed()) {
            LookUpDisplayName(slot.displayName, busOrModel, revision, slot);
        }
    }
    m_pNames = nullptr;
}

// Works inside and outside NameUsedSlots: when m_pNames is null, the list is read afresh for this
// one disk. Either way the list lives until the lookup it is passed to returns.
void CDiskDiscovery::LookUpDisplayName(CString& displayName, LPCSTR busOrModel, LPCSTR revision,
                                       const DiskSlot& slot) {
    if (m_osvi.dwMajorVersion == kNtMajorVersion) {
        LookUpNtName(displayName, busOrModel, revision, slot,
                     m_pNames != nullptr ? *m_pNames : DeviceNameList::ReadNt());
    } else if (m_osvi.dwMajorVersion == k9xMajorVersion) {
        LookUp9xName(displayName, busOrModel, revision, slot,
                     m_pNames != nullptr ? *m_pNames : DeviceNameList::Read9x());
    }
}

// Takes the first entry that contains the bus, the revision and the unit pattern, then reads
// FriendlyName from that device's record. No match, or a record that cannot be opened, leaves
// displayName unchanged and raises no alarm; only an opened record without a readable name counts
// as not ready.
void CDiskDiscovery::LookUpNtName(CString& displayName, LPCSTR bus, LPCSTR revision,
                                  const DiskSlot& slot, const DeviceNameList& devices) {
    char pattern[kPatternSize];
    UnitPattern(slot, pattern);
    const CString* device = nullptr; // the first matching entry, as read
    for (const CString& entry : devices.entries) {
        // Only this copy is folded; the record name below is built from the entry as read.
        CString lower = entry;
        lower.MakeLower();
        if (Contains(lower, bus) && Contains(lower, revision) && Contains(lower, pattern)) {
            device = &entry;
            break;
        }
    }
    if (device == nullptr) {
        return;
    }
    CString recordName;
    recordName.Format(kDeviceRecordFormat, device->GetString());
    HKEY record = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, recordName, &record) != ERROR_SUCCESS) {
        return;
    }
    bool found = false;
    CString name = ReadTextValue(record, kFriendlyNameValue, &found);
    RegCloseKey(record);
    if (found) {
        displayName = name;
        return;
    }
    // A device record without its name: the disk is not ready. The window shows the
    // message and closes itself.
    if (m_onNotReady) {
        m_onNotReady();
    }
    m_bClosing = true;
}

// Searches the hardware keys in list order until a matching device's record has a DeviceDesc
// value. Unlike in the NT lookup, a match without a name does not end the search, and a missing
// name never sets m_bClosing.
void CDiskDiscovery::LookUp9xName(CString& displayName, LPCSTR model, LPCSTR revision,
                                  const DiskSlot& slot, const DeviceNameList& devices) {
    char pattern[kPatternSize];
    UnitPattern(slot, pattern);
    for (const CString& hardwareKey : devices.entries) {
        char id[kUnitIdSize];
        // The pattern ties the match to this slot's disk, so other disks of the same model are
        // passed over. The identifier returned in id is not needed here.
        if (!MatchUnitEntry(m_osvi.dwMinorVersion, hardwareKey, model, revision, pattern, id)) {
            continue;
        }
        CString lower = hardwareKey;
        lower.MakeLower();
        const CString recordName = kEnumPrefix + lower;
        HKEY device = nullptr;
        HKEY query = nullptr;
        if (RegOpenKeyA(HKEY_LOCAL_MACHINE, recordName, &device) != ERROR_SUCCESS) {
            device = nullptr;
        }
        // A failed open leaves the handle null, which the query and the closing code below test
        // for.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, recordName, 0, KEY_QUERY_VALUE, &query) !=
            ERROR_SUCCESS) {
            query = nullptr;
        }
        DWORD type = REG_SZ;
        DWORD size = 0;
        // Asks only whether the value exists, without fetching its data. This result decides
        // whether the search ends, while found below decides whether the name changes; a value
        // that exists but cannot be read ends the search with the old name kept.
        const bool described =
            query != nullptr && RegQueryValueExA(query, kDeviceDescValue, nullptr, &type, nullptr,
                                                 &size) == ERROR_SUCCESS;
        if (described) {
            bool found = false;
            CString name = ReadTextValue(query, kDeviceDescValue, &found);
            if (found) {
                name.TrimRight();
                displayName = name;
            }
        }
        if (device != nullptr) {
            RegCloseKey(device);
        }
        if (query != nullptr) {
            RegCloseKey(query);
        }
        // The return waits until here so that both keys are closed first.
        if (described) {
            return;
        }
    }
}
