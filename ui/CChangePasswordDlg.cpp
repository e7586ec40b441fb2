#include "ui/CChangePasswordDlg.h"

#include "res/resource.h"
#include "ui/CSecretText.h"

#include <cstring>

CChangePasswordDlg::CChangePasswordDlg(CWnd* pParent)
    : CPasswordDialog(IDD_CHANGE_PASSWORD, pParent, DiscoveryRole::ChangePasswordDialog,
                      IDS_CHANGE_PASSWORD_TITLE) {
}

CChangePasswordDlg::~CChangePasswordDlg() {
    WipeSecrets();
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

BEGIN_MESSAGE_MAP(CChangePasswordDlg, CPasswordDialog)
ON_BN_CLICKED(IDC_APPLY, OnApply)
END_MESSAGE_MAP()

// ---- start-up ----

BOOL CChangePasswordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowIconAndCaption();
    SetControlTexts();
    if (!OpenSelectedDisk()) {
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

    const ChangeOutcome outcome = m_operations.ChangePassword(oldPassword, newPassword, hint);
    if (outcome.check != PasswordOutcome::Done) {
        SayWhyNotOpen(outcome.check);
        m_edOldPassword.SetWindowText("");
        m_edOldPassword.SetFocus();
        if (m_channel.Status().failedAttempts >= kAttemptsExhausted) {
            EndWith(IDOK);
        }
        return;
    }
    if (outcome.relock == Relock::Failed) {
        Message(IDS_NOT_READY, MB_ICONHAND);
    }
    if (!outcome.bChanged) {
        // The disk kept its old password and hint. A failed lock has said so already.
        if (outcome.relock != Relock::Failed) {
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
    WipeSecrets();
}

void CChangePasswordDlg::WipeSecrets() {
    WipeString(m_strOldPassword);
    WipeString(m_strNewPassword);
    WipeString(m_strConfirmPassword);
}
