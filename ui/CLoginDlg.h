// The login dialog: shows the selected disk's hint, takes the password and unlocks the
// protected area; on a disk that is not locked its Apply button leads to the
// change-password dialog. It finds the disk by itself from the "SerialKey" setting and
// talks to it through its own channel.
#pragma once

#include "ui/CPasswordDialog.h"

class CLoginDlg : public CPasswordDialog {
public:
    explicit CLoginDlg(CWnd* pParent = nullptr);
    ~CLoginDlg() override;

    // Unlocks the protected area with the password; TRUE when the disk then reports itself
    // unlocked. Tells the user what went wrong otherwise.
    BOOL Login(LPCSTR lpszPassword);

    // Controls.
    CButton m_btnCancel;
    CEdit m_edHint;
    CStatic m_stPasswordLabel;
    CStatic m_stHintLabel;
    CEdit m_edPassword;
    CButton m_btnChangePassword;
    CButton m_btnApply;

    CString m_strPassword; // data exchange of the password edit; emptied after use

    // The opener copies its own flag in before DoModal; the dialog's scan takes the disk's.
    // Set: unit 1's drive letter sorts first, and the first letter is the one to open.
    BOOL m_bUnit1LetterFirst;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void WipeSecrets() override;

    afx_msg void OnChangePassword();
    afx_msg void OnApply();

    DECLARE_MESSAGE_MAP()

private:
    void SetControlTexts();
    // Hides this dialog, runs the change-password dialog and ends this one.
    void RunChangePasswordDialog();
    // The drive to open after a login: the first letter when unit 1's sorts first, else
    // the second; the only one; or 0.
    char LetterToOpen() const;
    // Ends with IDOK, leaving no copy of the password behind.
    void EndWithOk();
};
