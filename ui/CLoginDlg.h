// The login dialog: shows the selected disk's hint, takes the password and unlocks the
// protected area; on a disk that is not locked its Apply button leads to the
// change-password dialog. It finds the disk by itself from the "SerialKey" setting.
#pragma once

#include "platform/mfc/afxwin.h"

class CLoginDlg : public CDialog {
public:
    explicit CLoginDlg(CWnd* pParent = nullptr);
    ~CLoginDlg() override;

    // The opener copies its own flag in before DoModal: unit 1's drive letter sorts first.
    BOOL m_bUnit1LetterFirst;
};
