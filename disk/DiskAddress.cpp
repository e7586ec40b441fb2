#include "disk/DiskAddress.h"

void ResetDiskUnits(DiskUnits& units, bool is9x) {
    const DiskAddress none = NoUnitAddress(is9x);
    units.currentUnit = none;
    units.units[0] = none;
    units.units[1] = none;
    units.unitCount = 0;
}
