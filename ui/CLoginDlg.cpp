#include "ui/CLoginDlg.h"

#include "res/resource.h"

CLoginDlg::CLoginDlg(CWnd* pParent) : CDialog(IDD_LOGIN, pParent), m_bUnit1LetterFirst(FALSE) {
}

CLoginDlg::~CLoginDlg() = default;
