/*
 * Moves values between the controls of a dialog and variables: m_bSaveAndValidate reads the
 * controls when TRUE and fills them when FALSE. The Prepare functions remember the control they
 * looked up, and DDV_MaxChars and Fail act on it, so a check has to follow directly after the
 * transfer of its own control. A failure throws, which skips the rest of the exchange.
 */
#include "platform/mfc/CDataExchange.h"

#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWnd.h"

#include <cstdio>
#include <cstdlib>

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {
}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    m_hWndLastControl = control;
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND control = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return control;
}

// Does not return, so callers need no else after it. An edit control gets its whole text selected,
// ready to be typed over. Variables transferred earlier keep their new values.
void CDataExchange::Fail() {
    if (m_hWndLastControl != nullptr) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) {
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
        }
    }
    throw CUserException{};
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // An exchange can run many times for one dialog, but a control is bound only once.
    if (rControl.m_hWnd != nullptr) {
        return;
    }
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr || !rControl.SubclassWindow(control)) {
        pDX->Fail();
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) {
        pDX->Fail();
    }
    if (pDX->m_bSaveAndValidate) {
        CWnd::FromHandle(control)->GetWindowText(value);
    } else {
        ::SetWindowTextA(control, value);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) {
        pDX->Fail();
    }
    if (pDX->m_bSaveAndValidate) {
        CString text;
        CWnd::FromHandle(control)->GetWindowText(text);
        char* end = nullptr;
        const long number = std::strtol(text, &end, 10);
        // strtol stops at the first character that is no digit, so "12a" leaves end at the a and
        // is refused. Empty text needs its own test, because end then points at the terminating
        // zero as well.
        if (text.IsEmpty() || *end != '\0') {
            AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = static_cast<int>(number);
    } else {
        // The longest int, -2147483648, takes 11 characters and a zero, so 16 are enough.
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        ::SetWindowTextA(control, text);
    }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    // When filling, the limit goes to the edit control so that it restrains typing; the length
    // itself is checked only when saving.
    if (!pDX->m_bSaveAndValidate) {
        if (pDX->m_hWndLastControl != nullptr && pDX->m_bEditLastControl) {
            ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
        }
        return;
    }
    if (value.GetLength() > nChars) {
        char text[64];
        std::snprintf(text, sizeof text, "Please enter no more than %d characters.", nChars);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}
