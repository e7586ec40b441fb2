// The names the system gives one drive: its root directory "a:\" and its volume "\\.\a:",
// built from the drive letter, and the volume opened as the program opens it.
#pragma once

#include "platform/win32/windows.h"

#include <cstddef>

constexpr std::size_t kDriveRootSize = sizeof "a:\\";
constexpr std::size_t kVolumePathSize = sizeof "\\\\.\\a:";

// The letter goes in as it is given (the program uses lower case).
void MakeDriveRoot(char letter, char (&root)[kDriveRootSize]);
void MakeVolumePath(char letter, char (&path)[kVolumePathSize]);

// Opens a path for reading and writing, shared both ways, as every open of a disk unit or
// volume in the program does; INVALID_HANDLE_VALUE when it cannot.
HANDLE OpenForReadWrite(LPCSTR path);
// The drive's volume, opened that way.
HANDLE OpenVolume(char letter);
