// Drives and files: the logical drives, their kinds, flushing a volume or a device, the
// working directory, file attributes and times, copying a file.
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

#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFF

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime; // in whole seconds: the machine keeps no finer time
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
typedef WIN32_FILE_ATTRIBUTE_DATA* LPWIN32_FILE_ATTRIBUTE_DATA;

// A file's or folder's attributes, size and times (all three times are the last write).
// FALSE with ERROR_FILE_NOT_FOUND when there is none.
BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information);

// Copies a file with its last-write time. With failIfExists FALSE an existing file is
// replaced; a copy that fails leaves the destination as it was.
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
