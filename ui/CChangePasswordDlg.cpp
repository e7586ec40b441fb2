#include "ui/CChangePasswordDlg.h"

#include "disk/DiskAddress.h"
#include "disk/SelectedSerial.h"
#include "disk/VendorCommands.h"
#include "res/resource.h"
#include "ui/PasswordDialogs.h"

#include <cstring>

namespace {

// Pauses around the status read after the old password's login block, and after each
// flushed unit before the disk is locked.
constexpr DWORD kAroundVerifyStatusMs = 500;
constexpr DWORD kAfterFlushMs = 2000;

} // namespace

CChangePasswordDlg::CChangePasswordDlg(CWnd* pParent)
    : CDialog(IDD_CHANGE_PASSWORD, pParent),
      m_discovery(m_channel, DiscoveryRole::ChangePasswordDialog), m_hIcon(LoadDialogIcon()) {
    m_strCaption.LoadString(IDS_CHANGE_PASSWORD_TITLE);
    m_discovery.ReadSelectedDisk();
}

CChangePasswordDlg::~CChangePasswordDlg() {
    WipePasswords();
}

void CChangePasswordDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_HINT, m_edHint);
    DDX_Control(pDX, IDC_PASSWORD_LABEL, m_stPasswordLabel);
    DDX_Control(pDX, IDC_HINT_LABEL, m_stHintLabel);
    DDX_Control(pDX, IDC_PASSWORD, m_edOldPassword);
    DDX_Control(pDX, IDC_NEW_PASSWORD_LABEL, m_stNewPasswordLabel);
    DDX_Control(pDX, IDC_NEW_PASSWORD, m_edNewPassword);
    DDX_Control(pDX, IDC_CONFIRM_PASSWORD_LABEL, m_stConfirmPasswordLabel);
    DDX_Control(pDX, IDC_CONFIRM_PASSWORD, m_edConfirmPassword);
    DDX_Control(pDX, IDC_APPLY, m_btnApply);
    DDX_Text(pDX, IDC_PASSWORD, m_strOldPassword);
    DDV_MaxChars(pDX, m_strOldPassword, kMaxPasswordChars);
    DDX_Text(pDX, IDC_NEW_PASSWORD, m_strNewPassword);
    DDV_MaxChars(pDX, m_strNewPassword, kMaxPasswordChars);
    DDX_Text(pDX, IDC_CONFIRM_PASSWORD, m_strConfirmPassword);
    DDV_MaxChars(pDX, m_strConfirmPassword, kMaxPasswordChars);
    DDX_Text(pDX, IDC_HINT, m_strNewHint);
    DDV_MaxChars(pDX, m_strNewHint, kMaxHintChars);
}

BEGIN_MESSAGE_MAP(CChangePasswordDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

// ---- start-up ----

BOOL CChangePasswordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetWindowText(m_strCaption);
    SetControlTexts();

    const DiskStartup startup = OpenSelectedDisk(m_channel, m_discovery);
    if (!startup.bReady) {
        if (startup.nMessage != 0) {
            Message(startup.nMessage, startup.nIcon);
        }
        PostMessage(WM_CLOSE);
        m_discovery.BeginClosing();
        return FALSE;
    }
    m_edHint.SetWindowText(m_channel.Status().hint);
    return TRUE;
}

void CChangePasswordDlg::SetControlTexts() {
    LoadControlTexts({
        {m_btnCancel, IDS_CANCEL},
        {m_stPasswordLabel, IDS_PASSWORD},
        {m_stHintLabel, IDS_PASSWORD_HINT},
        {m_stNewPasswordLabel, IDS_NEW_PASSWORD},
        {m_stConfirmPasswordLabel, IDS_CONFIRM_NEW_PASSWORD},
        {m_btnApply, IDS_OK},
    });
    for (CEdit* edit : {&m_edHint, &m_edOldPassword, &m_edNewPassword, &m_edConfirmPassword}) {
        edit->SetWindowText("");
    }
}

int CChangePasswordDlg::Message(UINT textId, UINT icon) {
    return ShowDialogMessage(*this, m_strCaption, textId, icon);
}

// ---- Apply ----

void CChangePasswordDlg::OnApply() {
    CSecretText newPassword;
    CSecretText confirmPassword;
    newPassword.ReadFrom(m_edNewPassword);
    confirmPassword.ReadFrom(m_edConfirmPassword);
    // The whole text: a hint stored by another tool may be longer than the edit lets a
    // person type, and it goes back to the disk as it came unless the person changed it.
    CString hint;
    m_edHint.GetWindowText(hint);

    if (std::strcmp(newPassword, confirmPassword) != 0) {
        m_edNewPassword.SetWindowText("");
        m_edConfirmPassword.SetWindowText("");
        Message(IDS_PASSWORDS_DIFFER, MB_ICONASTERISK);
        m_edNewPassword.SetFocus();
        return;
    }
    CSecretText oldPassword;
    oldPassword.ReadFrom(m_edOldPassword);
    // A new password the block would carry only in part is refused before anything is
    // sent: the disk would keep a shorter password than the one typed. The old password
    // travels as the block carries it, the way it was set.
    if (!CanCarryPassword(newPassword)) {
        m_edNewPassword.SetWindowText("");
        m_edConfirmPassword.SetWindowText("");
        Message(IDS_PASSWORD_CHARACTERS, MB_ICONASTERISK);
        m_edNewPassword.SetFocus();
        return;
    }

    // The lock state at the press decides whether the disk is locked again afterwards.
    const bool bWasLocked = m_channel.Status().isLocked;
    if (!VerifyPassword(oldPassword)) {
        m_edOldPassword.SetWindowText("");
        m_edOldPassword.SetFocus();
        if (m_channel.Status().failedAttempts >= kAttemptsExhausted) {
            EndWith(IDOK);
        }
        return;
    }
    const BOOL bChanged = SetPassword(newPassword, hint);
    // Even when the change failed, a disk that was locked is not left open.
    const BOOL bLocked = bWasLocked ? LockDisk() : TRUE;
    if (!bChanged) {
        // The disk kept its old password and hint. A failed lock has said so already.
        if (bLocked) {
            Message(IDS_NOT_READY, MB_ICONHAND);
        }
        EndWith(IDCANCEL);
        return;
    }
    Message(IDS_PASSWORD_CHANGED, MB_ICONASTERISK);
    EndWith(IDOK);
}

void CChangePasswordDlg::EndWith(int nResult) {
    // The exchange at the end would copy the typed passwords into the members, and would
    // refuse to end on a stored hint longer than the edit's typing limit.
    for (CEdit* edit : {&m_edOldPassword, &m_edNewPassword, &m_edConfirmPassword, &m_edHint}) {
        edit->SetWindowText("");
    }
    if (nResult == IDOK) {
        CDialog::OnOK();
    } else {
        EndDialog(nResult);
    }
    WipePasswords();
}

void CChangePasswordDlg::WipePasswords() {
    WipeString(m_strOldPassword);
    WipeString(m_strNewPassword);
    WipeString(m_strConfirmPassword);
}

// ---- disk operations ----

BOOL CChangePasswordDlg::VerifyPassword(LPCSTR lpszOldPassword) {
    if (!m_channel.Is9x() && !WaitForUnitReady(m_channel, m_discovery)) {
        Message(IDS_NOT_READY, MB_ICONHAND);
        return FALSE;
    }
    {
        const CBlockSecrets secrets;
        m_channel.SendPasswordBlock(lpszOldPassword, secrets.Signature(), "", op::kLogin);
    }
    Sleep(kAroundVerifyStatusMs);
    const bool bRead = m_discovery.ReadStatus(StatusForm::Full);
    Sleep(kAroundVerifyStatusMs);
    // A status that cannot be read leaves the last one: locked stays locked.
    if (m_channel.Status().isLocked) {
        Message(m_channel.Status().failedAttempts >= kAttemptsExhausted ? IDS_TOO_MANY_ATTEMPTS
                                                                        : IDS_INCORRECT_PASSWORD,
                MB_ICONHAND);
        m_discovery.ReleaseDisk();
        return FALSE;
    }
    m_discovery.ReleaseDisk();
    if (!bRead) {
        return FALSE;
    }
    m_discovery.ReadStatus(StatusForm::Full);
    return TRUE;
}

BOOL CChangePasswordDlg::SetPassword(LPCSTR lpszNewPassword, LPCSTR lpszHint) {
    if (!WaitForUnitReady(m_channel, m_discovery)) {
        return FALSE;
    }
    int nSent = 0;
    {
        const CBlockSecrets secrets;
        nSent = m_channel.SendPasswordBlock(lpszNewPassword, secrets.Signature(), lpszHint,
                                            op::kSetPassword);
    }
    if (nSent) {
        m_discovery.ReadStatus(StatusForm::Full);
    }
    m_discovery.ReleaseDisk();
    return nSent != 0 ? TRUE : FALSE;
}

BOOL CChangePasswordDlg::LockDisk() {
    if (!m_channel.Is9x()) {
        if (!WaitForUnitReady(m_channel, m_discovery)) {
            Message(IDS_NOT_READY, MB_ICONHAND);
            return FALSE;
        }
        // Whatever the system still holds for the open area goes to the disk first.
        const DiskUnits& units = m_channel.Units();
        for (int i = 0; i < units.unitCount && i < kMaxDiskUnits; ++i) {
            FlushFileBuffers(HandleFromAddress(units.units[i]));
            Sleep(kAfterFlushMs);
        }
        m_discovery.RefreshDrives(SHCNE_UPDATEDIR);
    }
    int nSent = 0;
    {
        const CBlockSecrets secrets;
        nSent = m_channel.SendPasswordBlock(secrets.LockPassword(), secrets.Signature(), "",
                                            op::kLogin);
    }
    if (nSent) {
        m_discovery.ReadStatus(StatusForm::Full);
        m_discovery.RefreshDrives(SHCNE_UPDATEDIR);
    } else {
        Message(IDS_NOT_READY, MB_ICONHAND);
    }
    m_discovery.ReleaseDisk();
    return nSent != 0 ? TRUE : FALSE;
}

// ---- window messages ----

LRESULT CChangePasswordDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsRemovalOfDisk(message, wParam, lParam, m_discovery)) {
        PostMessage(WM_CLOSE);
    }
    return CDialog::DefWindowProc(message, wParam, lParam);
}

void CChangePasswordDlg::OnClose() {
    m_channel.ReleaseTransport();
    CDialog::OnClose();
}

void CChangePasswordDlg::OnDestroy() {
    // Every ending, not only a close, gives the units and the transport back.
    m_discovery.ReleaseAll();
    m_channel.ReleaseTransport();
    WipePasswords();
    CDialog::OnDestroy();
}

void CChangePasswordDlg::OnPaint() {
    if (!PaintMinimizedIcon(*this, m_hIcon)) {
        CDialog::OnPaint();
    }
}

HCURSOR CChangePasswordDlg::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(m_hIcon);
}
