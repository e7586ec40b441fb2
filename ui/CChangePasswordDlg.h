// The change-password dialog: takes the old password, the new one twice and the hint, runs
// the disk's change of password and says how it ended. Like the login dialog it
// finds the disk by itself from the "SerialKey" setting and has its own channel.
#pragma once

#include "ui/CPasswordDialog.h"

class CChangePasswordDlg : public CPasswordDialog {
public:
    explicit CChangePasswordDlg(CWnd* pParent = nullptr);
    ~CChangePasswordDlg() override;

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
