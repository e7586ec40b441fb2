// The NT family's drive-letter lookup: the disk interfaces that the setup library lists,
// and for each unit the volumes below its device node, matched against the mounted-device
// records.
#include "disk/CDiskDiscovery.h"
#include "disk/DiscoveryText.h"
#include "disk/DiskInterfaces.h"
#include "disk/DiskTableOrder.h"
#include "disk/LibraryProc.h"

#include <cstring>

namespace {

constexpr char kMountedDevicesKey[] = "SYSTEM\\MountedDevices";
constexpr char kDosDeviceTemplate[] = "\\DosDevices\\ :";
constexpr int kDosDeviceLetterAt = 12;
constexpr DWORD kMountedRecordSizeHint = 520;
constexpr int kDriveCount = 26;
constexpr std::size_t kLetterTextLength = 199;
constexpr std::size_t kDeviceIdSize = 260;

constexpr char kSetupLibrary[] = "Setupapi.dll";

using LetterTexts = char[kDriveCount][kLetterTextLength + 1];

// Each present drive's mounted-device record as text: the low bytes of its UTF-16
// characters, "#" read as "\", folded to lower case.
void ReadLetterTexts(LetterTexts& texts) {
    std::memset(texts, 0, sizeof texts);
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kMountedDevicesKey, &key) != ERROR_SUCCESS) {
        return;
    }
    const DWORD present = GetLogicalDrives();
    for (int drive = 0; drive < kDriveCount; ++drive) {
        if ((present & (1u << drive)) == 0) {
            continue;
        }
        char name[sizeof kDosDeviceTemplate];
        std::memcpy(name, kDosDeviceTemplate, sizeof name);
        name[kDosDeviceLetterAt] = static_cast<char>('A' + drive);
        DWORD type = REG_BINARY;
        DWORD size = kMountedRecordSizeHint;
        if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            continue;
        }
        auto* data = static_cast<BYTE*>(LocalAlloc(LPTR, size > 0 ? size : 1));
        if (data == nullptr) {
            continue;
        }
        if (RegQueryValueExA(key, name, nullptr, &type, data, &size) == ERROR_SUCCESS) {
            std::size_t chars = size / 2;
            if (chars > kLetterTextLength) {
                chars = kLetterTextLength;
            }
            for (std::size_t i = 0; i < chars; ++i) {
                char c = static_cast<char>(data[2 * i]);
                texts[drive][i] = c == '#' ? '\\' : c;
            }
            FoldToLower(texts[drive]);
        }
        LocalFree(data);
    }
    RegCloseKey(key);
}

// The bit of the first drive, from A on, whose record holds the device identifier.
DWORD LetterBitOf(const LetterTexts& texts, char (&deviceId)[kDeviceIdSize]) {
    FoldToLower(deviceId);
    if (deviceId[0] == '\0') {
        return 0; // an empty identifier would match every record
    }
    for (int drive = 0; drive < kDriveCount; ++drive) {
        if (Contains(texts[drive], deviceId)) {
            return 1u << drive;
        }
    }
    return 0;
}

// Turns disk device nodes into drive-letter masks. It reads the mounted-device records and
// loads the setup library once, so a scan that asks for every unit of the kind costs one
// registry pass, not one per unit.
class DriveLetterResolver {
public:
    DriveLetterResolver() {
        ReadLetterTexts(m_texts);
        m_library = LoadLibraryA(kSetupLibrary);
        if (m_library == nullptr) {
            return;
        }
        m_getDeviceId = GetLibraryProc<PFN_CM_GET_DEVICE_IDA>(m_library, "CM_Get_Device_IDA");
        m_getChild = GetLibraryProc<PFN_CM_GET_CHILD>(m_library, "CM_Get_Child");
        m_getSibling = GetLibraryProc<PFN_CM_GET_SIBLING>(m_library, "CM_Get_Sibling");
    }
    ~DriveLetterResolver() {
        if (m_library != nullptr) {
            FreeLibrary(m_library);
        }
    }
    DriveLetterResolver(const DriveLetterResolver&) = delete;
    DriveLetterResolver& operator=(const DriveLetterResolver&) = delete;

    DWORD Mask(DEVINST node) {
        if (m_getDeviceId == nullptr || m_getChild == nullptr || m_getSibling == nullptr) {
            return 0;
        }
        DWORD mask = 0;
        char deviceId[kDeviceIdSize];
        // The unit's own volume.
        DEVINST child = 0;
        if (m_getChild(&child, node, 0) == CR_SUCCESS &&
            m_getDeviceId(child, deviceId, kDeviceIdSize, 0) == CR_SUCCESS) {
            mask |= LetterBitOf(m_texts, deviceId);
        }
        // The volume of the next unit of the same disk.
        DEVINST sibling = 0;
        if (m_getSibling(&sibling, node, 0) == CR_SUCCESS &&
            m_getChild(&child, sibling, 0) == CR_SUCCESS &&
            m_getDeviceId(child, deviceId, kDeviceIdSize, 0) == CR_SUCCESS) {
            mask |= LetterBitOf(m_texts, deviceId);
        }
        return mask;
    }

private:
    LetterTexts m_texts;
    HMODULE m_library = nullptr;
    PFN_CM_GET_DEVICE_IDA m_getDeviceId = nullptr;
    PFN_CM_GET_CHILD m_getChild = nullptr;
    PFN_CM_GET_SIBLING m_getSibling = nullptr;
};

} // namespace

DWORD CDiskDiscovery::GetDriveLetterMask(DEVINST node) {
    DriveLetterResolver resolver;
    return resolver.Mask(node);
}

int CDiskDiscovery::ScanDeviceTree(LPCSTR bus, LPCSTR revision, LPCSTR serial) {
    DriveLetterResolver letters;
    int cursor = 0;
    // Unit-1 masks, for units listed before their unit 0 (see JoinEarlyUnits).
    DWORD unit1Masks[kDiskTableSize] = {};
    const auto fileUnit = [&](LPCSTR path, DEVINST node) {
        char id[kUnitIdSize];
        CutUnitId(path, revision, id);
        if (!Contains(path, bus) || !Contains(path, revision) ||
            (serial != nullptr && !IsUnitOfSerial(id, serial))) {
            return;
        }
        if (cursor >= kDiskTableSize) {
            return; // the table is full
        }
        const DWORD mask = letters.Mask(node);
        if (Contains(id, "&0")) {
            if (m_table[cursor].unit0Id[0] != '\0' && ++cursor >= kDiskTableSize) {
                return;
            }
            DiskSlot& slot = m_table[cursor];
            int position = 0;
            for (int drive = 0; drive < kDriveCount && position < kDriveLetterSlots; ++drive) {
                if (mask & (1u << drive)) {
                    slot.driveLetters[position++] = static_cast<char>('A' + drive);
                }
            }
            CopyText(slot.unit0Id, sizeof slot.unit0Id, id);
        } else if (Contains(id, "&1")) {
            // A unit 1 that does not belong to the disk of the cursor slot (a disk shown
            // with unit 0 only) starts a slot of its own, joined to its unit 0 below.
            if (m_table[cursor].unit0Id[0] != '\0' &&
                !SameStartNoCase(m_table[cursor].unit0Id, id, kSerialLength) &&
                ++cursor >= kDiskTableSize) {
                return;
            }
            DiskSlot& slot = m_table[cursor];
            for (int drive = 0; drive < kDriveCount; ++drive) {
                if ((mask & (1u << drive)) &&
                    slot.driveLetters[0] == static_cast<char>('A' + drive)) {
                    slot.unit1LetterFirst = 1;
                }
            }
            CopyText(slot.unit1Id, sizeof slot.unit1Id, id);
            unit1Masks[cursor] = mask;
            ++cursor;
        }
    };
    // A detail that cannot be read ends the walk; the slots filled so far stay.
    WalkDeviceInterfaces(GUID_DEVINTERFACE_DISK, UnreadableInterface::StopWalk, fileUnit);
    JoinEarlyUnits(m_table, unit1Masks);
    return MoveUsedSlotsFirst(m_table);
}
