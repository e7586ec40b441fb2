#include "ui/CPasswordDialog.h"

#include "disk/DiscoveryText.h"
#include "res/resource.h"
#include "ui/MinimizedIcon.h"

#include <cstddef>
#include <cstring>

namespace {

// The ids in the interface name of a device of the supported controller.
constexpr char kControllerProductId[] = "4F27";
constexpr char kControllerVendorId[] = "0D5A";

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
    if (device->dbcc_size <= nameOffset) {
        return false;
    }
    // The name ends at its zero or at the end of the record, whichever comes first.
    const CString name(device->dbcc_name, static_cast<int>(strnlen(
                                              device->dbcc_name, device->dbcc_size - nameOffset)));
    return name.Find(kControllerProductId) >= 0 && name.Find(kControllerVendorId) >= 0;
}

// Whether a window message says the dialog's disk went away: one of its drive letters was
// removed, or a device of the supported controller (any disk of the kind) was. A volume
// whose media changed (the protected area closing, which the dialogs' own password blocks
// cause) is not a removal: the drive stays.
bool IsRemovalOfDisk(UINT message, WPARAM wParam, LPARAM lParam, const CDiskDiscovery& discovery) {
    if (message != WM_DEVICECHANGE || lParam == 0 ||
        (wParam != DBT_DEVICEREMOVECOMPLETE && wParam != DBT_DEVICEQUERYREMOVE)) {
        return false;
    }
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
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

// The message of a failed opening of the selected disk.
UINT OpenFailureMessage(OpenOutcome outcome) {
    switch (outcome) {
    case OpenOutcome::NoTransport:
        return IDS_INIT_FAILED;
    case OpenOutcome::NoDisk:
        return IDS_NO_DISK;
    case OpenOutcome::NotReady:
        return IDS_NOT_READY;
    case OpenOutcome::Open:
        break;
    }
    return 0;
}

} // namespace

CPasswordDialog::CPasswordDialog(UINT nIDTemplate, CWnd* pParent, DiscoveryRole role,
                                 UINT nCaptionId)
    : CDialog(nIDTemplate, pParent), m_discovery(m_channel, role),
      m_operations(m_channel, m_discovery),
      m_hIcon(LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))) {
    m_strCaption.LoadString(nCaptionId);
    m_discovery.ReadSelectedDisk();
}

BEGIN_MESSAGE_MAP(CPasswordDialog, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CPasswordDialog::ShowIconAndCaption() {
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetWindowText(m_strCaption);
}

// ---- the disk ----

bool CPasswordDialog::OpenSelectedDisk() {
    // No disk selected: the dialog closes without a word.
    UINT nMessage = 0;
    if (!m_discovery.Serial().IsEmpty()) {
        nMessage = m_diskUse.Acquire(m_discovery.Serial())
                       ? OpenFailureMessage(m_operations.OpenDisk())
                       : IDS_DISK_IN_USE;
    }
    if (!m_discovery.Serial().IsEmpty() && nMessage == 0) {
        return true;
    }
    if (nMessage != 0) {
        const bool bNotice = nMessage == IDS_NO_DISK || nMessage == IDS_DISK_IN_USE;
        Message(nMessage, bNotice ? MB_ICONEXCLAMATION : MB_ICONHAND);
    }
    PostMessage(WM_CLOSE);
    m_discovery.BeginClosing();
    return false;
}

void CPasswordDialog::LoadControlTexts(std::initializer_list<ControlText> texts) {
    for (const auto& t : texts) {
        CString text;
        text.LoadString(t.textId);
        t.control.SetWindowText(text);
    }
}

int CPasswordDialog::Message(UINT textId, UINT icon) {
    CString text;
    text.LoadString(textId);
    return MessageBox(text, m_strCaption, MB_OK | icon);
}

void CPasswordDialog::SayWhyNotOpen(PasswordOutcome outcome) {
    switch (outcome) {
    case PasswordOutcome::NotReady:
        Message(IDS_NOT_READY, MB_ICONHAND);
        break;
    case PasswordOutcome::WrongPassword:
        Message(IDS_INCORRECT_PASSWORD, MB_ICONHAND);
        break;
    case PasswordOutcome::LockedOut:
        Message(IDS_TOO_MANY_ATTEMPTS, MB_ICONHAND);
        break;
    case PasswordOutcome::Done:
    case PasswordOutcome::StatusUnreadable:
        break;
    }
}

// ---- window messages ----

LRESULT CPasswordDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsRemovalOfDisk(message, wParam, lParam, m_discovery)) {
        PostMessage(WM_CLOSE);
    }
    return CDialog::DefWindowProc(message, wParam, lParam);
}

void CPasswordDialog::OnClose() {
    m_channel.ReleaseTransport();
    CDialog::OnClose();
}

void CPasswordDialog::OnDestroy() {
    // Every ending, not only a close, gives the units and the transport back.
    m_discovery.ReleaseAll();
    m_channel.ReleaseTransport();
    m_diskUse.Release();
    WipeSecrets();
    CDialog::OnDestroy();
}

void CPasswordDialog::OnPaint() {
    if (!PaintMinimizedIcon(*this, m_hIcon)) {
        CDialog::OnPaint();
    }
}

HCURSOR CPasswordDialog::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(m_hIcon);
}
