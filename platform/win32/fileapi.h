// Drives and files: the logical drives, their kinds, flushing a volume or a device, the
// working directory.
#pragma once

#include "platform/win32/windef.h"

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// Bit n set: drive "A" + n is present.
DWORD GetLogicalDrives();
// A root path such as "e:\"; null means the working directory's drive.
UINT GetDriveTypeA(LPCSTR rootPath);
// On a volume ("\\.\e:") or a disk unit handle.
BOOL FlushFileBuffers(HANDLE file);
// The length copied (without the zero), or the size needed (with it) when the buffer is
// too small.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
