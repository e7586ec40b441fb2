// The About box, opened from the main window's system menu.
#pragma once

#include "platform/mfc/afxwin.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    DECLARE_MESSAGE_MAP()
};
