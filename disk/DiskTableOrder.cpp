/*
 * Joins split disks into one slot and packs the used slots at the front of the table. The
 * drive-letter masks are indexed by slot number, so joining has to happen before any slot is
 * moved.
 */
#include "disk/DiskTableOrder.h"

#include "disk/DiscoveryText.h"

#include <utility>

void JoinEarlyUnits(DiskTable& table, const DWORD (&unit1Masks)[kDiskTableSize]) {
    for (int early = 0; early < kDiskTableSize; ++early) {
        DiskSlot& lone = table[early];
        if (lone.unit1Id[0] == '\0' || lone.unit0Id[0] != '\0') {
            continue;
        }
        for (int later = early + 1; later < kDiskTableSize; ++later) {
            DiskSlot& slot = table[later];
            if (slot.unit0Id[0] == '\0' || slot.unit1Id[0] != '\0' ||
                !SameStartNoCase(slot.unit0Id, lone.unit1Id, kSerialLength)) {
                continue;
            }
            CopyText(slot.unit1Id, sizeof slot.unit1Id, lone.unit1Id);
            for (int drive = 0; drive < 26; ++drive) {
                // Bit 0 stands for A. If unit 1's mask has bit 5 set and the slot's first letter
                // is F, the flag becomes 1; if the first letter is E, the flag keeps its value.
                if ((unit1Masks[early] & (1u << drive)) &&
                    slot.driveLetters[0] == static_cast<char>('A' + drive)) {
                    slot.unit1LetterFirst = 1;
                }
            }
            lone.Clear();
            break;
        }
    }
}

int MoveUsedSlotsFirst(DiskTable& table) {
    int used = 0;
    for (int i = 0; i < kDiskTableSize; ++i) {
        if (!table[i].IsUsed()) {
            continue;
        }
        // Slots from used up to i - 1 are unused here, so the swap only sends an unused slot back.
        // With slots 0 and 2 used, slot 2 moves to 1 and the result is 2.
        if (i != used) {
            DiskSlot& to = table[used];
            DiskSlot& from = table[i];
            std::swap(to.unit0Id, from.unit0Id);
            std::swap(to.unit1Id, from.unit1Id);
            std::swap(to.driveLetters, from.driveLetters);
            std::swap(to.unit1LetterFirst, from.unit1LetterFirst);
            std::swap(to.displayName, from.displayName);
        }
        ++used;
    }
    return used;
}
