/*
 * Start-up opens the selected disk and sets up the controls to suit its lock state. Apply then
 * either logs in or hands over to the change-password dialog. Both paths finish in one routine
 * that empties the password edit before the closing data exchange. A failed login leaves the
 * dialog up for another try until the channel's status counts kAttemptsExhausted failures.
 */
#include "ui/CLoginDlg.h"

#include "disk/DrivePaths.h"
#include "res/resource.h"
#include "ui/CChangePasswordDlg.h"
#include "ui/CSecretText.h"

namespace {

// A moment for the system to show the unlocked area before its window opens.
constexpr DWORD kBeforeOpeningDriveMs = 1000;

} // namespace

CLoginDlg::CLoginDlg(CWnd* pParent)
    : CPasswordDialog(IDD_LOGIN, pParent, DiscoveryRole::LoginDialog, IDS_LOGIN_TITLE),
      m_bUnit1LetterFirst(FALSE) {
}

CLoginDlg::~CLoginDlg() {
    // The base destructor can no longer reach this class's override of WipeSecrets, so the wipe
    // has to happen here.
    WipeSecrets();
}

void CLoginDlg::WipeSecrets() {
    WipeString(m_strPassword);
}

void CLoginDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_HINT, m_edHint);
    DDX_Control(pDX, IDC_PASSWORD_LABEL, m_stPasswordLabel);
    DDX_Control(pDX, IDC_HINT_LABEL, m_stHintLabel);
    DDX_Control(pDX, IDC_PASSWORD, m_edPassword);
    DDX_Control(pDX, IDC_CHANGE_PASSWORD, m_btnChangePassword);
    DDX_Control(pDX, IDC_APPLY, m_btnApply);
    DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
    // Has to follow the DDX_Text of the same edit: while loading, it sets the typing limit on the
    // control exchanged last.
    DDV_MaxChars(pDX, m_strPassword, kMaxPasswordChars);
}

BEGIN_MESSAGE_MAP(CLoginDlg, CPasswordDialog)
ON_BN_CLICKED(IDC_CHANGE_PASSWORD, OnChangePassword)
ON_BN_CLICKED(IDC_APPLY, OnApply)
END_MESSAGE_MAP()

// ---- start-up ----

BOOL CLoginDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowIconAndCaption();
    SetControlTexts();

    const bool bOpened = OpenSelectedDisk();
    // Read before the early return, so a disk that was found but not opened still sets the flag.
    // With no disk the opener's value stays.
    if (m_discovery.DiskCount() > 0) {
        m_bUnit1LetterFirst = m_discovery.IsUnit1LetterFirst() ? TRUE : FALSE;
    }
    if (!bOpened) {
        return FALSE;
    }
    if (m_channel.Status().isLocked) {
        m_edPassword.EnableWindow(TRUE);
    } else {
        // Nothing to unlock: Apply leads to the change of password.
        m_edPassword.EnableWindow(FALSE);
        CString change;
        change.LoadString(IDS_CHANGE);
        m_btnApply.SetWindowText(change);
        m_btnChangePassword.EnableWindow(FALSE);
        m_btnChangePassword.ShowWindow(SW_HIDE);
    }
    m_edHint.SetWindowText(m_channel.Status().hint);
    return TRUE;
}

void CLoginDlg::SetControlTexts() {
    LoadControlTexts({
        {m_btnCancel, IDS_CANCEL},
        {m_stPasswordLabel, IDS_PASSWORD},
        {m_stHintLabel, IDS_PASSWORD_HINT},
        {m_btnChangePassword, IDS_CHANGE},
        {m_btnApply, IDS_OK},
    });
    m_edHint.SetWindowText("");
    m_edHint.EnableWindow(FALSE);
    m_edPassword.SetWindowText("");
}

// ---- commands ----

void CLoginDlg::OnApply() {
    if (!m_channel.Status().isLocked) {
        RunChangePasswordDialog();
        return;
    }
    CSecretText password;
    password.ReadFrom(m_edPassword);
    // A password with double-byte characters travels as the block carries it, so a disk
    // whose password was set that way still opens.
    const BOOL bLoggedIn = Login(password);
    if (bLoggedIn) {
        // With no letter to open, the login still counts and the dialog just ends.
        if (const char letter = LetterToOpen()) {
            Sleep(kBeforeOpeningDriveMs);
            char root[kDriveRootSize];
            MakeDriveRoot(letter, root);
            ShellExecuteA(nullptr, "open", root, nullptr, nullptr, SW_SHOWNORMAL);
        }
        EndWithOk();
        return;
    }
    m_edPassword.SetWindowText("");
    m_edPassword.SetFocus();
    // This ending also gives IDOK, so that result alone does not tell the opener that the disk was
    // unlocked.
    if (m_channel.Status().failedAttempts >= kAttemptsExhausted) {
        EndWithOk();
    }
}

void CLoginDlg::OnChangePassword() {
    RunChangePasswordDialog();
}

void CLoginDlg::RunChangePasswordDialog() {
    ShowWindow(SW_HIDE);
    {
        CChangePasswordDlg dlg(nullptr);
        dlg.DoModal();
    }
    // Ends with IDOK whatever the inner dialog returned. By now that dialog is destroyed and its
    // password members are wiped.
    EndWithOk();
}

// With letters E and F, a set flag picks index 0, E, and a clear one picks F. Three or more
// letters give 0, just as none does.
char CLoginDlg::LetterToOpen() const {
    switch (m_discovery.LetterCount()) {
    case 2:
        return m_discovery.Letter(m_bUnit1LetterFirst ? 0 : 1);
    case 1:
        return m_discovery.Letter(0);
    default:
        return 0;
    }
}

void CLoginDlg::EndWithOk() {
    // The exchange at the end would copy a typed password into m_strPassword.
    m_edPassword.SetWindowText("");
    CDialog::OnOK();
    // Must come after OnOK, whose exchange writes the member once more.
    WipeString(m_strPassword);
}

// ---- the login ----

BOOL CLoginDlg::Login(LPCSTR lpszPassword) {
    const PasswordOutcome outcome = m_operations.Login(lpszPassword);
    // Called for Done as well, so it has to accept success.
    SayWhyNotOpen(outcome);
    return outcome == PasswordOutcome::Done ? TRUE : FALSE;
}
