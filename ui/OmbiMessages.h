// The main window's private messages, timers and system-menu item.
#pragma once

#include "platform/win32/windows.h"

// A hover button tells its parent that the pointer is over it: long parameter its id.
constexpr UINT WM_BUTTON_HOVER = 0x4A0;
// The notification-area icon's callback: word parameter the icon id, long parameter the
// mouse message.
constexpr UINT WM_TRAY_NOTIFY = 0x4FF;
// The main window tells itself that it came back from the notification area.
constexpr UINT WM_RETURN_FROM_TRAY = 0x20A9;
// The word parameter WM_RETURN_FROM_TRAY must carry ("TRAY"); a message with another value
// is not ours and goes on unhandled.
constexpr WPARAM kReturnFromTrayTag = 0x54524159;

// The PC-lock tool tells the main window that it locked or unlocked the PC; the word
// parameter carries the tag agreed with that tool ("KSTR"). A message with another value
// is not from the tool and changes nothing.
constexpr UINT WM_PCLOCK_CLOSED = 0xA155;
constexpr UINT WM_PCLOCK_OPEN = 0xA0AB;
constexpr WPARAM kPcLockTag = 0x4B535452;

// One-shot timers of the main window.
constexpr UINT_PTR TIMER_CENTER = 0x1111;
constexpr UINT_PTR TIMER_ARRIVAL = 0x6387;
constexpr UINT_PTR TIMER_REMOVAL = 0x9380;
constexpr UINT kCenterDelayMs = 1000;
constexpr UINT kArrivalDelayMs = 800;
constexpr UINT kRemovalDelayMs = 1000;

// The About item the main window appends to its system menu.
constexpr UINT ID_SYS_ABOUT = 0x10;
// System commands carry state in their low four bits.
constexpr UINT kSysCommandMask = 0xFFF0;

// The notification-area icon's id.
constexpr UINT kTrayIconId = 1023;
