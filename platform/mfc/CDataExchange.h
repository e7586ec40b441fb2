// Data exchange between a dialog's members and its controls (DoDataExchange).
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/winuser.h"

class CWnd;

// Thrown by a failed validation; UpdateData answers FALSE.
struct CUserException {};

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;

    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Gives the focus back to the control that failed and ends the exchange.
    [[noreturn]] void Fail();
};

// Binds a member control object to the dialog's control (subclassing it) the first time.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
// Limits the edit last exchanged to nChars characters (EM_LIMITTEXT) when filling the
// controls; refuses a longer text when reading them back.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
