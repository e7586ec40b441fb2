/*
 * Keeps one string in the user's registry hive. Reading ends in "" on every failure, because the
 * string is emptied before the key is opened; writing makes at most two attempts, and its caller
 * learns nothing of the outcome.
 */
#include "disk/SelectedSerial.h"

#include "platform/win32/windows.h"

#include <cstring>

void ReadSelectedSerial(CString& serial) {
    serial.Empty();
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) {
        return;
    }
    BYTE buffer[kSerialValueBufferSize] = {};
    DWORD type = REG_SZ;
    // Holds the capacity going in; a longer value makes the query fail, so it reads as empty and
    // is not cut short.
    DWORD size = sizeof buffer;
    LONG result = RegQueryValueExA(key, kSerialValueName, nullptr, &type, buffer, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        return;
    }
    // A value of exactly the buffer's size may lack its zero.
    buffer[kSerialValueBufferSize - 1] = 0;
    serial = reinterpret_cast<LPCSTR>(buffer);
}

namespace {

// One try: create or open the key, write, flush. True when all of it succeeded.
bool TryWrite(const CString& text, bool& keyOpened) {
    HKEY key = nullptr;
    keyOpened = RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) == ERROR_SUCCESS;
    if (!keyOpened) {
        return false;
    }
    // The size counts the terminating zero, and the flush runs just when the value was set.
    bool done = RegSetValueExA(key, kSerialValueName, 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(text.GetString()),
                               static_cast<DWORD>(text.GetLength() + 1)) == ERROR_SUCCESS &&
                RegFlushKey(key) == ERROR_SUCCESS;
    RegCloseKey(key);
    return done;
}

} // namespace

void WriteSelectedSerial(const CString& text) {
    bool keyOpened = false;
    if (TryWrite(text, keyOpened)) {
        return;
    }
    Sleep(kSerialWriteRetryMs);
    TryWrite(text, keyOpened);
}
