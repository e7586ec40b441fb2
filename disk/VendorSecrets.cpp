#include "disk/VendorSecrets.h"

namespace {

// The value of a setting, or its default. The settings will live as REG_SZ values
// "VendorSignature" and "LockPassword" under HKEY_LOCAL_MACHINE "Software\Velta\Ombi";
// until the registry is there this returns the default, and reading the value belongs
// here alone (RegOpenKeyExA, RegQueryValueExA, default on any failure or empty value).
// A lock password of 8 characters or fewer could match a user's password and must fall
// back to the default as well.
CString ReadSecretSetting(LPCSTR /*valueName*/, LPCSTR defaultValue) {
    return CString(defaultValue);
}

} // namespace

VendorSecrets LoadVendorSecrets() {
    VendorSecrets secrets;
    secrets.strSignature = ReadSecretSetting("VendorSignature", kDefaultVendorSignature);
    secrets.strLockPassword = ReadSecretSetting("LockPassword", kDefaultLockPassword);
    return secrets;
}
