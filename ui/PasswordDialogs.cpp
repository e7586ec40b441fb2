/*
 * Wipes password texts, loads control captions, and decides whether a password fits a block and
 * whether a device message concerns the disk. Secrets are overwritten before their memory is given
 * up, by destructors where an object owns them. The removal check filters the message first, then
 * goes by record type: a volume is matched by drive letter, a device by the ids in its interface
 * name.
 */
#include "ui/PasswordDialogs.h"

#include "disk/DiscoveryText.h"
#include "disk/PasswordBlock.h"
#include "disk/VendorCommands.h"
#include "res/resource.h"

#include <cstring>

namespace {

constexpr int kDriveLetters = 26;

bool IsOneOfTheLetters(char letter, const CDiskDiscovery& discovery) {
    for (int i = 0; i < discovery.LetterCount() && i < 2; ++i) {
        if (discovery.Letter(i) != 0 && LowerAscii(discovery.Letter(i)) == letter) {
            return true;
        }
    }
    return false;
}

bool VolumeOfTheDiskLeft(const DEV_BROADCAST_VOLUME& volume, const CDiskDiscovery& discovery) {
    if ((volume.dbcv_flags & DBTF_MEDIA) != 0) {
        return false;
    }
    for (int bit = 0; bit < kDriveLetters; ++bit) {
        // Bit 0 stands for drive A, so a mask of 0x10 (bit 4) is compared as 'e'.
        if ((volume.dbcv_unitmask & (1u << bit)) != 0 &&
            IsOneOfTheLetters(static_cast<char>('a' + bit), discovery)) {
            return true;
        }
    }
    return false;
}

bool DeviceOfTheKindLeft(LPARAM lParam) {
    const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(lParam);
    const std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    // Without this check the unsigned subtraction below would wrap for a short record, and the
    // name would be read past its end.
    if (device->dbcc_size <= nameOffset) {
        return false;
    }
    // The name ends at its zero or at the end of the record, whichever comes first.
    const CString name(device->dbcc_name, static_cast<int>(strnlen(
                                              device->dbcc_name, device->dbcc_size - nameOffset)));
    return name.Find(kControllerProductId) >= 0 && name.Find(kControllerVendorId) >= 0;
}

} // namespace

// ---- typed passwords ----

CSecretText::~CSecretText() {
    WipeBytes(m_szText, sizeof m_szText);
}

void CSecretText::ReadFrom(const CWnd& edit) {
    WipeBytes(m_szText, sizeof m_szText);
    edit.GetWindowText(m_szText, sizeof m_szText);
}

void WipeString(CString& text) {
    const int length = text.GetLength();
    // The length is taken before the overwrite, which covers exactly the characters in use.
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

void LoadControlTexts(std::initializer_list<ControlText> texts) {
    for (const auto& t : texts) {
        CString text;
        text.LoadString(t.textId);
        t.control.SetWindowText(text);
    }
}

bool CanCarryPassword(LPCSTR password) {
    const std::size_t bytes = std::strlen(password);
    // Four double-byte characters take 8 bytes and pass the limit, but count as only 4 characters,
    // so 4 >= 8 fails and the password is refused.
    return bytes <= static_cast<std::size_t>(kMaxPasswordChars) &&
           PasswordFieldLength(password) >= bytes;
}

bool IsRemovalOfDisk(UINT message, WPARAM wParam, LPARAM lParam, const CDiskDiscovery& discovery) {
    if (message != WM_DEVICECHANGE || lParam == 0 ||
        (wParam != DBT_DEVICEREMOVECOMPLETE && wParam != DBT_DEVICEQUERYREMOVE)) {
        return false;
    }
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    // The records share this header, and its type must be known before the pointer is cast to a
    // fuller one.
    switch (header->dbch_devicetype) {
    case DBT_DEVTYP_VOLUME:
        return VolumeOfTheDiskLeft(*reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam),
                                   discovery);
    case DBT_DEVTYP_DEVICEINTERFACE:
        return DeviceOfTheKindLeft(lParam);
    default:
        return false;
    }
}
