// The 32-bit name of one logical unit, and the located units of the selected disk.
//
// On the NT family an address is the handle that discovery opened on the unit's disk
// device. On the 9x family it is the unit's place on the ASPI bus: host adapter in byte 0,
// target id in byte 1, logical unit number in byte 2 (byte 3 unused), byte 0 being the
// least significant byte of the value.
#pragma once

#include "platform/win32/windows.h"

typedef DWORD DiskAddress;

// How the transport in use names a unit.
enum class AddressKind {
    Handle,    // NT family: a handle on the unit's disk interface
    AspiPlace, // 9x family: host adapter, target and logical unit on the ASPI bus
};

// NT family: the invalid-handle value.
constexpr DiskAddress kNoUnitAddressNt = 0xFFFFFFFF;
// 9x family: 0xFF in bytes 0 to 2. Only those bytes count when an address is tested.
constexpr DiskAddress kNoUnitAddress9x = 0x00FFFFFF;
constexpr DiskAddress kAspiAddressMask = 0x00FFFFFF;

inline DiskAddress NoUnitAddress(AddressKind kind) {
    return kind == AddressKind::AspiPlace ? kNoUnitAddress9x : kNoUnitAddressNt;
}

// NT family: handle <-> address.
inline DiskAddress AddressFromHandle(HANDLE handle) {
    return static_cast<DiskAddress>(HandleToLong(handle));
}
inline HANDLE HandleFromAddress(DiskAddress address) {
    return LongToHandle(static_cast<LONG>(address));
}
inline bool IsNoUnitNt(DiskAddress address) {
    return address == kNoUnitAddressNt;
}

// 9x family: (adapter, target, lun) <-> address.
inline DiskAddress MakeAspiAddress(BYTE hostAdapter, BYTE target, BYTE lun) {
    return static_cast<DiskAddress>(hostAdapter) | (static_cast<DiskAddress>(target) << 8) |
           (static_cast<DiskAddress>(lun) << 16);
}
inline BYTE AspiHostAdapter(DiskAddress address) {
    return static_cast<BYTE>(address);
}
inline BYTE AspiTarget(DiskAddress address) {
    return static_cast<BYTE>(address >> 8);
}
inline BYTE AspiLun(DiskAddress address) {
    return static_cast<BYTE>(address >> 16);
}
inline bool IsNoUnit9x(DiskAddress address) {
    return (address & kAspiAddressMask) == kNoUnitAddress9x;
}

// Whether the address names a unit, in the reading of the given kind.
inline bool IsUnitAddress(DiskAddress address, AddressKind kind) {
    return kind == AddressKind::AspiPlace ? !IsNoUnit9x(address) : !IsNoUnitNt(address);
}

constexpr int kMaxDiskUnits = 32;

// The located units of the selected disk, one record per window. Every address starts as
// the all-bits-set value, which is the no-unit value of both families.
struct DiskUnits {
    DiskUnits() {
        for (DiskAddress& unit : units) {
            unit = kNoUnitAddressNt;
        }
    }

    // The unit that vendor commands and password blocks go to.
    DiskAddress currentUnit = kNoUnitAddressNt;
    // NT: the opened units in the order found. 9x: entry 0 is unit 0, entry 1 is unit 1.
    DiskAddress units[kMaxDiskUnits];
    // NT: units opened by the last locate, failed opens included. 9x: units identified by
    // the bus walks since the last reset.
    int unitCount = 0;
    // Main window only: units of the supported kind the last locate met, any serial.
    int kindUnitCount = 0;
};

// Before the first locate on the 9x family, and on a new selection: current unit and
// units 0 and 1 become the no-unit value and the count 0.
void ResetDiskUnits(DiskUnits& units, AddressKind kind);
