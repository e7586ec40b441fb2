// Registry reads shared by the 9x lookups (drive letters and display names).
#pragma once

#include "disk/DiskTable.h"
#include "platform/mfc/CString.h"
#include "platform/win32/windows.h"

constexpr char kConfigManagerKey[] = "Config Manager\\Enum";
constexpr char kEnumPrefix[] = "Enum\\";

// A text value read in two steps, size first; `found` tells whether it was there. The
// text ends at the value's end or its first zero, whatever its type.
CString ReadTextValue(HKEY key, LPCSTR name, bool* found);
// The same for a value of a key below HKEY_LOCAL_MACHINE.
CString ReadMachineText(const CString& keyName, LPCSTR valueName, bool* found);
// The "HardWareKey" of entry `index` of the configuration manager's list, as read.
bool ReadHardwareKey(HKEY list, DWORD index, CString& hardwareKey);
// Whether a configuration-manager entry is a unit of the supported kind on this minor
// version (10: Windows 98, revision in the device record; 90: Windows Me, revision in the
// key; others: none). `pattern` (lower case) must occur in the key when not null. On a
// match `id` is the unit identifier cut from the end of the lower-case key.
bool MatchUnitEntry(DWORD minorVersion, const CString& hardwareKey, LPCSTR model, LPCSTR revision,
                    LPCSTR pattern, char (&id)[kUnitIdSize]);
