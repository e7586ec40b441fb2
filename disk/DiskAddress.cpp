/*
 * Empties the unit record; addresses from entry 2 on stay as they were.
 */
#include "disk/DiskAddress.h"

void ResetDiskUnits(DiskUnits& units, AddressKind kind) {
    const DiskAddress none = NoUnitAddress(kind);
    units.currentUnit = none;
    units.units[0] = none;
    units.units[1] = none;
    units.unitCount = 0;
}
