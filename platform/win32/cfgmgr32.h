// The configuration manager's device-tree calls, exported by "Setupapi.dll" on the NT
// family. Programs look them up by name; the pointer types name their signatures.
#pragma once

#include "platform/win32/windef.h"

typedef DWORD DEVINST;
typedef DEVINST* PDEVINST;
typedef DWORD CONFIGRET;

#define CR_SUCCESS 0x00000000
#define CR_INVALID_POINTER 0x00000003
#define CR_INVALID_FLAG 0x00000004
#define CR_INVALID_DEVNODE 0x00000005
#define CR_NO_SUCH_DEVNODE 0x0000000D
#define CR_BUFFER_SMALL 0x0000001A

#define MAX_DEVICE_ID_LEN 200

CONFIGRET WINAPI CM_Get_Child(PDEVINST child, DEVINST node, ULONG flags);
CONFIGRET WINAPI CM_Get_Sibling(PDEVINST sibling, DEVINST node, ULONG flags);
CONFIGRET WINAPI CM_Get_Device_IDA(DEVINST node, LPSTR buffer, ULONG bufferLen, ULONG flags);

#include "platform/win32/cfgmgrfn.h"
