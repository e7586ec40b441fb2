// The two fixed texts of every password block: the vendor signature the controller checks,
// and the dummy password that locks a disk (a login that is sure to be wrong). They are
// settings, not literals scattered in code; LoadVendorSecrets is the one place to get them.
#pragma once

#include "platform/mfc/CString.h"

// Default values: the signature of the controllers we serve, and a dummy password longer
// than the 8 characters any dialog accepts, so it never matches a user's password.
constexpr const char kDefaultVendorSignature[] = "VLT-FD-807";
constexpr const char kDefaultLockPassword[] = "ZzLockAreaNow!16";
static_assert(sizeof kDefaultVendorSignature - 1 == 10);
static_assert(sizeof kDefaultLockPassword - 1 == 16);

struct VendorSecrets {
    CString strSignature;
    CString strLockPassword;
};

VendorSecrets LoadVendorSecrets();

// Overwrites a string that held a password or a vendor text, and empties it.
void WipeString(CString& text);

// The vendor texts of a password block (signature and lock password), wiped when they go.
class CBlockSecrets {
public:
    CBlockSecrets();
    ~CBlockSecrets();
    CBlockSecrets(const CBlockSecrets&) = delete;
    CBlockSecrets& operator=(const CBlockSecrets&) = delete;

    LPCSTR Signature() const { return m_secrets.strSignature; }
    LPCSTR LockPassword() const { return m_secrets.strLockPassword; }

private:
    VendorSecrets m_secrets;
};
