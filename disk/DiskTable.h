// The disks a scan found, one slot each, and the texts the lookups match.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/windows.h"

#include <cstring>

// A unit identifier is the disk's 8-character serial string, "&" and the unit digit; on
// Windows Me the configuration manager's identifier carries two more characters.
constexpr int kUnitIdSize = 32;
constexpr int kSerialLength = 8;
constexpr int kDriveLetterSlots = 4;
constexpr int kDiskTableSize = 16;

struct DiskSlot {
    char unit0Id[kUnitIdSize];            // empty when unit 0 was not seen
    char unit1Id[kUnitIdSize];            // empty when unit 1 was not seen
    char driveLetters[kDriveLetterSlots]; // upper case, alphabetical order, 0 where none
    BYTE unit1LetterFirst;                // 1: the first letter is unit 1's
    CString displayName;                  // main window only

    DiskSlot() { Clear(); }
    // Identifiers, letters and flag to zero; the name stays.
    void Clear() {
        std::memset(unit0Id, 0, sizeof unit0Id);
        std::memset(unit1Id, 0, sizeof unit1Id);
        std::memset(driveLetters, 0, sizeof driveLetters);
        unit1LetterFirst = 0;
    }
    // A slot counts as one disk when it has a first drive letter.
    bool IsUsed() const { return driveLetters[0] != 0; }
};

struct DiskTable {
    DiskSlot slots[kDiskTableSize];

    DiskSlot& operator[](int index) { return slots[index]; }
    const DiskSlot& operator[](int index) const { return slots[index]; }
};

// What the lookups look for in the names the system gives a unit.
struct MatchStrings {
    CString strBus = "usb";          // device-tree lookup: in the interface path
    CString strModel = "flash_disk"; // registry lookup: in the hardware key
    CString strRevision = "8.07";    // both
};

// The ASPI bus walk reads the model from INQUIRY data, where it has a blank.
constexpr const char kAspiModelText[] = "flash disk";
