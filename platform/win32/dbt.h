// Device-change broadcasts (WM_DEVICECHANGE): events and the records that come with them,
// laid out byte for byte as a 32-bit program sees them.
#pragma once

#include "platform/win32/windef.h"

#include <cstddef>

#define DBT_DEVNODES_CHANGED 0x0007
#define DBT_DEVICEARRIVAL 0x8000
#define DBT_DEVICEQUERYREMOVE 0x8001
#define DBT_DEVICEQUERYREMOVEFAILED 0x8002
#define DBT_DEVICEREMOVEPENDING 0x8003
#define DBT_DEVICEREMOVECOMPLETE 0x8004

#define DBT_DEVTYP_OEM 0x00000000
#define DBT_DEVTYP_VOLUME 0x00000002
#define DBT_DEVTYP_PORT 0x00000003
#define DBT_DEVTYP_DEVICEINTERFACE 0x00000005
#define DBT_DEVTYP_HANDLE 0x00000006

#define DBTF_MEDIA 0x0001
#define DBTF_NET 0x0002

// The answer that refuses a query to remove.
#define BROADCAST_QUERY_DENY 0x424D5144

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};
typedef DEV_BROADCAST_HDR* PDEV_BROADCAST_HDR;

struct DEV_BROADCAST_VOLUME {
    DWORD dbcv_size;
    DWORD dbcv_devicetype;
    DWORD dbcv_reserved;
    DWORD dbcv_unitmask; // bit 0 is drive A:
    WORD dbcv_flags;
};
typedef DEV_BROADCAST_VOLUME* PDEV_BROADCAST_VOLUME;

struct DEV_BROADCAST_DEVICEINTERFACE_A {
    DWORD dbcc_size; // up to and including the name's terminating zero
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    char dbcc_name[1];
};
typedef DEV_BROADCAST_DEVICEINTERFACE_A* PDEV_BROADCAST_DEVICEINTERFACE_A;

static_assert(sizeof(DEV_BROADCAST_HDR) == 12);
static_assert(sizeof(DEV_BROADCAST_VOLUME) == 20);
static_assert(offsetof(DEV_BROADCAST_VOLUME, dbcv_unitmask) == 12);
static_assert(offsetof(DEV_BROADCAST_VOLUME, dbcv_flags) == 16);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_classguid) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) == 28);
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A) == 32);

namespace win32 {

// How the system tells every top-level window of a device change. The records are copied
// and sent when the program's thread next looks for messages, the way a broadcast from
// another thread arrives.
void BroadcastDeviceChange(WPARAM event, const DEV_BROADCAST_HDR* record);
// A volume arrived or left: bit n of the mask is the drive letter 'A' + n.
void BroadcastVolumeChange(WPARAM event, DWORD unitMask, WORD flags = 0);
// A device interface arrived or left.
void BroadcastInterfaceChange(WPARAM event, const GUID& interfaceClass, const char* name);

} // namespace win32
