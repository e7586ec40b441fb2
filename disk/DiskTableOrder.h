// Tidying a table after a lookup, so that its readers (the selection of slot 0, the main
// window's drive list) meet the disks found in slots 0 to count - 1.
#pragma once

#include "disk/DiskTable.h"

// A unit-1 interface listed before its unit 0 leaves a slot with only unit 1's identifier,
// and its unit 0 starts the next slot. Joins such a unit 1 to the slot of the same disk's
// unit 0 (same serial string, unit 1 not yet seen there), setting the slot's
// unit1LetterFirst from unit 1's drive-letter mask, and clears the slot it came from.
void JoinEarlyUnits(DiskTable& table, const DWORD (&unit1Masks)[kDiskTableSize]);

// Moves the used slots (those with a first drive letter) to the front, keeping their
// order, and returns how many there are.
int MoveUsedSlotsFirst(DiskTable& table);
