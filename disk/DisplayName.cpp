// Names for the main window's drive list, from the system's own description of each
// disk's unit-0 device: FriendlyName on the NT family, DeviceDesc on the 9x family.
#include "disk/ByteOrder.h"
#include "disk/CDiskDiscovery.h"
#include "disk/DiscoveryText.h"
#include "disk/RegistryText.h"

#include <cstring>

namespace {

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
    CopyText(pattern, sizeof pattern, slot.unit0Id);
    FoldToLower(pattern);
}

} // namespace

void CDiskDiscovery::LookUpDisplayName(CString& displayName, LPCSTR busOrModel, LPCSTR revision,
                                       const DiskSlot& slot) {
    if (m_osvi.dwMajorVersion == kNtMajorVersion) {
        LookUpNtName(displayName, busOrModel, revision, slot);
    } else if (m_osvi.dwMajorVersion == k9xMajorVersion) {
        LookUp9xName(displayName, busOrModel, revision, slot);
    }
}

void CDiskDiscovery::LookUpNtName(CString& displayName, LPCSTR bus, LPCSTR revision,
                                  const DiskSlot& slot) {
    char pattern[kPatternSize];
    UnitPattern(slot, pattern);
    HKEY list = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kDiskListKey, &list) != ERROR_SUCCESS) {
        return;
    }
    BYTE countBytes[4] = {};
    DWORD type = REG_DWORD;
    DWORD size = sizeof countBytes;
    if (RegQueryValueExA(list, kCountValue, nullptr, &type, countBytes, &size) != ERROR_SUCCESS ||
        static_cast<LONG>(ReadLittleEndian32(countBytes)) <= 0) {
        RegCloseKey(list);
        return;
    }
    const LONG devices = static_cast<LONG>(ReadLittleEndian32(countBytes));
    CString device; // the matching value, as read
    for (LONG i = 0; i < devices && device.IsEmpty(); ++i) {
        CString name;
        name.Format("%ld", static_cast<long>(i));
        bool found = false;
        CString asRead = ReadTextValue(list, name, &found);
        if (!found) {
            continue;
        }
        CString lower = asRead;
        lower.MakeLower();
        if (Contains(lower, bus) && Contains(lower, revision) && Contains(lower, pattern)) {
            device = asRead;
        }
    }
    if (!device.IsEmpty()) {
        CString recordName;
        recordName.Format(kDeviceRecordFormat, device.GetString());
        HKEY record = nullptr;
        if (RegOpenKeyA(HKEY_LOCAL_MACHINE, recordName, &record) == ERROR_SUCCESS) {
            bool found = false;
            CString name = ReadTextValue(record, kFriendlyNameValue, &found);
            if (found) {
                displayName = name;
            } else {
                // A device record without its name: the disk is not ready. The window shows
                // the message and closes itself.
                if (m_onNotReady) {
                    m_onNotReady();
                }
                m_bClosing = true;
            }
            RegCloseKey(record);
        }
    }
    RegCloseKey(list);
}

void CDiskDiscovery::LookUp9xName(CString& displayName, LPCSTR model, LPCSTR revision,
                                  const DiskSlot& slot) {
    char pattern[kPatternSize];
    UnitPattern(slot, pattern);
    HKEY list = nullptr;
    if (RegOpenKeyA(HKEY_DYN_DATA, kConfigManagerKey, &list) != ERROR_SUCCESS) {
        return;
    }
    DWORD entries = 0;
    RegQueryInfoKeyA(list, nullptr, nullptr, nullptr, &entries, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    HKEY device = nullptr;
    HKEY query = nullptr;
    bool matched = false;
    for (DWORD index = 0; index < entries && !matched; ++index) {
        CString hardwareKey;
        char id[kUnitIdSize];
        if (!ReadHardwareKey(list, index, hardwareKey) ||
            !MatchUnitEntry(m_osvi.dwMinorVersion, hardwareKey, model, revision, pattern, id)) {
            continue;
        }
        CString lower = hardwareKey;
        lower.MakeLower();
        const CString recordName = kEnumPrefix + lower;
        if (RegOpenKeyA(HKEY_LOCAL_MACHINE, recordName, &device) != ERROR_SUCCESS) {
            device = nullptr;
        }
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, recordName, 0, KEY_QUERY_VALUE, &query) !=
            ERROR_SUCCESS) {
            query = nullptr;
        }
        DWORD type = REG_SZ;
        DWORD size = 0;
        if (query != nullptr && RegQueryValueExA(query, kDeviceDescValue, nullptr, &type, nullptr,
                                                 &size) == ERROR_SUCCESS) {
            matched = true;
            break;
        }
        if (device != nullptr) {
            RegCloseKey(device);
        }
        if (query != nullptr) {
            RegCloseKey(query);
        }
        device = query = nullptr;
    }
    if (matched) {
        bool found = false;
        CString name = ReadTextValue(query, kDeviceDescValue, &found);
        if (found) {
            name.TrimRight();
            displayName = name;
        }
        if (device != nullptr) {
            RegCloseKey(device);
        }
        RegCloseKey(query);
    }
    RegCloseKey(list);
}
