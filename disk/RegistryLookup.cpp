// The 9x family's drive-letter lookup: the configuration manager's list of present
// devices, their hardware keys, and each unit's drive letter from its device record.
#include "disk/CDiskDiscovery.h"
#include "disk/DiscoveryText.h"
#include "disk/DiskTableOrder.h"
#include "disk/RegistryText.h"

#include <cstring>
#include <utility>

namespace {

constexpr char kHardwareKeyValue[] = "HardWareKey";
constexpr char kRevisionValue[] = "RevisionLevel";
constexpr char kLetterValue[] = "CurrentDriveLetterAssignment";
constexpr char kScsiText[] = "scsi";
constexpr DWORD kMinor98 = 10;
constexpr DWORD kMinorMe = 90;
constexpr std::size_t kUnitIdLength98 = 10;
constexpr std::size_t kUnitIdLengthMe = 12;
constexpr std::size_t kUnitDigitAt = 9;
constexpr DWORD kValueSizeHint = 260;
constexpr int kNameSize = 260;

} // namespace

// A REG_SZ value read in two steps, size first; the text always ends with a zero.
CString ReadTextValue(HKEY key, LPCSTR name, bool* found) {
    *found = false;
    DWORD type = REG_SZ;
    DWORD size = kValueSizeHint;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return CString();
    }
    auto* text = static_cast<char*>(LocalAlloc(LPTR, size + 1));
    if (text == nullptr) {
        return CString();
    }
    CString result;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
        ERROR_SUCCESS) {
        text[size] = '\0';
        result = text;
        *found = true;
    }
    LocalFree(text);
    return result;
}

// The text of a value of a key below HKEY_LOCAL_MACHINE; empty when absent.
CString ReadMachineText(const CString& keyName, LPCSTR valueName, bool* found) {
    *found = false;
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, keyName, &key) != ERROR_SUCCESS) {
        return CString();
    }
    CString text = ReadTextValue(key, valueName, found);
    RegCloseKey(key);
    return text;
}

// The hardware key of one configuration-manager entry, as read; false when unreadable.
bool ReadHardwareKey(HKEY list, DWORD index, CString& hardwareKey) {
    char name[kNameSize];
    if (RegEnumKeyA(list, index, name, kNameSize) != ERROR_SUCCESS) {
        return false;
    }
    HKEY entry = nullptr;
    if (RegOpenKeyA(list, name, &entry) != ERROR_SUCCESS) {
        return false;
    }
    bool found = false;
    hardwareKey = ReadTextValue(entry, kHardwareKeyValue, &found);
    RegCloseKey(entry);
    return found;
}

// Whether an entry is a unit of the supported kind (of the disk of `serialPattern` when
// one is given), for this minor version; on a match `id` holds its unit identifier.
bool MatchUnitEntry(DWORD minorVersion, const CString& hardwareKey, LPCSTR model, LPCSTR revision,
                    LPCSTR serialPattern, char (&id)[kUnitIdSize]) {
    CString lower = hardwareKey;
    lower.MakeLower();
    std::memset(id, 0, sizeof id);
    const std::size_t idLength = minorVersion == kMinor98   ? kUnitIdLength98
                                 : minorVersion == kMinorMe ? kUnitIdLengthMe
                                                            : 0;
    const auto length = static_cast<std::size_t>(lower.GetLength());
    if (idLength == 0 || length < idLength || !Contains(lower, kScsiText) ||
        !Contains(lower, model)) {
        return false;
    }
    CopyText(id, sizeof id, lower.GetString() + (length - idLength));
    if (serialPattern != nullptr && !IsUnitOfSerial(id, serialPattern)) {
        return false;
    }
    if (minorVersion == kMinorMe) {
        return Contains(lower, revision);
    }
    bool found = false;
    CString level = ReadMachineText(kEnumPrefix + hardwareKey, kRevisionValue, &found);
    return found && Contains(level, revision);
}

int CDiskDiscovery::ScanConfigManager(LPCSTR model, LPCSTR revision, LPCSTR serial) {
    CString serialPattern;
    if (serial != nullptr) {
        serialPattern = serial;
        serialPattern.MakeLower();
    }
    HKEY list = nullptr;
    if (RegOpenKeyA(HKEY_DYN_DATA, kConfigManagerKey, &list) == ERROR_SUCCESS) {
        DWORD entries = 0;
        RegQueryInfoKeyA(list, nullptr, nullptr, nullptr, &entries, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr);
        for (DWORD index = 0; index < entries; ++index) {
            CString hardwareKey;
            if (!ReadHardwareKey(list, index, hardwareKey)) {
                continue;
            }
            char id[kUnitIdSize];
            if (!MatchUnitEntry(m_osvi.dwMinorVersion, hardwareKey, model, revision,
                                serial != nullptr ? serialPattern.GetString() : nullptr, id)) {
                continue;
            }
            CString lower = hardwareKey;
            lower.MakeLower();
            bool found = false;
            CString letter = ReadMachineText(kEnumPrefix + lower, kLetterValue, &found);
            if (!found) {
                continue;
            }
            const int position = id[kUnitDigitAt] == '0' ? 0 : id[kUnitDigitAt] == '1' ? 1 : -1;
            if (position < 0) {
                continue;
            }
            for (DiskSlot& slot : m_table.slots) {
                char* own = position == 0 ? slot.unit0Id : slot.unit1Id;
                const char* other = position == 0 ? slot.unit1Id : slot.unit0Id;
                if (own[0] == '\0' &&
                    (other[0] == '\0' || SameStartNoCase(other, id, kSerialLength))) {
                    CopyText(own, kUnitIdSize, id);
                    slot.driveLetters[position] = UpperAscii(letter.IsEmpty() ? 0 : letter[0]);
                    break;
                }
            }
        }
        RegCloseKey(list);
    }
    // Letters in alphabetical order, as the device-tree lookup gives them, so the first
    // letter means the same on both families.
    for (DiskSlot& slot : m_table.slots) {
        if (slot.driveLetters[0] != '\0' && slot.driveLetters[1] != '\0' &&
            static_cast<unsigned char>(slot.driveLetters[1]) <
                static_cast<unsigned char>(slot.driveLetters[0])) {
            std::swap(slot.driveLetters[0], slot.driveLetters[1]);
            slot.unit1LetterFirst = 1;
        }
    }
    return MoveUsedSlotsFirst(m_table);
}
