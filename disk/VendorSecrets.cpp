#include "disk/VendorSecrets.h"

#include "disk/PasswordBlock.h"
#include "platform/win32/windows.h"

#include <cstring>

namespace {

constexpr char kSecretsKey[] = "Software\\Velta\\Ombi";
// Longest value taken; the signature and the dummy password share the block's masked area.
constexpr DWORD kMaxSecretLength = 64;
// A dummy lock password must be longer than any password a dialog accepts, so it never
// matches a user's.
constexpr int kMinLockPasswordLength = 9;

// Plain printable ASCII, so the block holds exactly what the controller compares.
bool IsPrintableAscii(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// The REG_SZ value under HKEY_LOCAL_MACHINE "Software\Velta\Ombi", or the default when it
// is absent, of another type, empty, too long, shorter than `minLength` or not plain
// printable text.
CString ReadSecretSetting(LPCSTR valueName, LPCSTR defaultValue, int minLength) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSecretsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return CString(defaultValue);
    }
    BYTE buffer[kMaxSecretLength + 1] = {};
    DWORD type = REG_NONE;
    DWORD size = kMaxSecretLength + 1;
    const LONG result = RegQueryValueExA(key, valueName, nullptr, &type, buffer, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ || size == 0) {
        return CString(defaultValue);
    }
    const auto* text = reinterpret_cast<const char*>(buffer);
    const CString value(text, static_cast<int>(strnlen(text, size)));
    CString checked = value;
    if (value.GetLength() < minLength || !IsPrintableAscii(value)) {
        checked = defaultValue;
    }
    std::memset(buffer, 0, sizeof buffer);
    return checked;
}

} // namespace

VendorSecrets LoadVendorSecrets() {
    VendorSecrets secrets;
    secrets.strSignature = ReadSecretSetting("VendorSignature", kDefaultVendorSignature, 1);
    secrets.strLockPassword =
        ReadSecretSetting("LockPassword", kDefaultLockPassword, kMinLockPasswordLength);
    return secrets;
}

void WipeString(CString& text) {
    const int length = text.GetLength();
    if (length > 0) {
        WipeBytes(text.GetBuffer(length), static_cast<std::size_t>(length));
    }
    text.Empty();
}

CBlockSecrets::CBlockSecrets() : m_secrets(LoadVendorSecrets()) {
}

CBlockSecrets::~CBlockSecrets() {
    WipeString(m_secrets.strSignature);
    WipeString(m_secrets.strLockPassword);
}
