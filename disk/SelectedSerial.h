// The selected-disk setting: the serial string of the disk the main window selected, which
// the password dialogs read to find the same disk. REG_SZ "SerialKey" under
// HKEY_CURRENT_USER "Software\Velta\Ombi".
#pragma once

#include "platform/mfc/CString.h"

constexpr const char kSettingsKey[] = "Software\\Velta\\Ombi";
constexpr const char kSerialValueName[] = "SerialKey";
// The buffer the value is read into; a longer value reads as "".
constexpr int kSerialValueBufferSize = 260;
// Pause before the one retry of a failed write.
constexpr DWORD kSerialWriteRetryMs = 500;

// The stored text up to its first zero byte, or "" when the key or value is missing, or
// the value does not fit the buffer. The value's type is not looked at.
void ReadSelectedSerial(CString& serial);
// Stores the text with its terminating zero and flushes it; a failed write is tried once
// more after a pause, and a second failure is silent.
void WriteSelectedSerial(const CString& text);
