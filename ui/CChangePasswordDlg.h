// The change-password dialog: checks the old password with the controller, sets the new
// password and hint, and locks the disk again when it was locked. Like the login dialog it
// finds the disk by itself from the "SerialKey" setting and has its own channel.
#pragma once

#include "ui/CPasswordDialog.h"

class CChangePasswordDlg : public CPasswordDialog {
public:
    explicit CChangePasswordDlg(CWnd* pParent = nullptr);
    ~CChangePasswordDlg() override;

    // The disk operations. VerifyPassword: TRUE when the disk is open (or has no password)
    // after a login with the old password; tells the user when it is not. SetPassword: TRUE
    // when the disk took the new password and hint; silent. LockDisk: TRUE when the lock
    // block went through; tells the user when it did not.
    BOOL VerifyPassword(LPCSTR lpszOldPassword);
    BOOL SetPassword(LPCSTR lpszNewPassword, LPCSTR lpszHint);
    BOOL LockDisk();

    // Controls.
    CButton m_btnCancel;
    CEdit m_edHint;
    CStatic m_stPasswordLabel;
    CStatic m_stHintLabel;
    CEdit m_edOldPassword;
    CStatic m_stNewPasswordLabel;
    CEdit m_edNewPassword;
    CStatic m_stConfirmPasswordLabel;
    CEdit m_edConfirmPassword;
    CButton m_btnApply;

    // Data exchange of the edits; the passwords are emptied after use.
    CString m_strOldPassword;
    CString m_strNewPassword;
    CString m_strConfirmPassword;
    CString m_strNewHint;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void WipeSecrets() override;

    afx_msg void OnApply();

    DECLARE_MESSAGE_MAP()

private:
    void SetControlTexts();
    // Empties the password edits and ends, leaving no copy of a password behind.
    void EndWith(int nResult);
};
