// The walk over the device interfaces of one class that the setup library lists as
// present, shared by the unit opening of LocateDisk and the device-tree scan.
#pragma once

#include "platform/win32/windows.h"

#include <functional>

// What a walk does when one interface's detail cannot be allocated or read.
enum class UnreadableInterface {
    Skip,     // go on with the next interface
    StopWalk, // end the walk there
};

// Calls `visit` with each interface's device path and the device node it belongs to, in
// the library's order; nothing when the list cannot be had.
void WalkDeviceInterfaces(const GUID& interfaceClass, UnreadableInterface onUnreadable,
                          const std::function<void(LPCSTR path, DEVINST node)>& visit);
