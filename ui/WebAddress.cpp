/*
 * Reads the address from the user's registry settings and tests its scheme. Reading does not apply
 * the test, so a caller must make it before opening the text.
 */
#include "ui/WebAddress.h"

#include "disk/SelectedSerial.h"
#include "platform/win32/windows.h"

#include <cstring>

namespace {

constexpr const char* const kWebSchemes[] = {"http://", "https://"};

} // namespace

CString ReadWebAddress() {
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) {
        return CString();
    }
    BYTE buffer[kWebAddressBufferSize + 1] = {};
    DWORD type = REG_NONE;
    // Leaves the last byte out of the size offered, so the query cannot overwrite that zero.
    DWORD size = kWebAddressBufferSize;
    const LONG result = RegQueryValueExA(key, kWebSiteValueName, nullptr, &type, buffer, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        return CString();
    }
    // The extra byte keeps a value that fills the buffer without its zero terminated.
    return CString(reinterpret_cast<LPCSTR>(buffer));
}

bool IsOpenableWebAddress(const CString& address) {
    for (LPCSTR scheme : kWebSchemes) {
        const int length = static_cast<int>(std::strlen(scheme));
        if (address.GetLength() > length && address.Left(length).CompareNoCase(scheme) == 0) {
            return true;
        }
    }
    return false;
}
