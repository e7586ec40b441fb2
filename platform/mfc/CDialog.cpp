#include "platform/mfc/CDialog.h"

#include "platform/mfc/CWinApp.h"

namespace {

// Binds the dialog object for the length of a creation, also when it ends in an exception.
class HookCreation {
public:
    explicit HookCreation(CWnd* wnd) { AfxHookWindowCreate(wnd); }
    ~HookCreation() { AfxUnhookWindowCreate(); }
    HookCreation(const HookCreation&) = delete;
    HookCreation& operator=(const HookCreation&) = delete;
};

// The dialog manager sends WM_INITDIALOG (and WM_SETFONT) only to a dialog that has a
// procedure. The object takes every message through its window procedure first, so the
// procedure itself handles none.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

} // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {
}

INT_PTR CDialog::DoModal() {
    HWND owner = ModalOwner();
    HookCreation hook(this);
    return ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), owner,
                             AfxDlgProc, 0);
}

HWND CDialog::ModalOwner() const {
    CWnd* owner = GetSafeOwner(m_pParentWnd);
    // The main window runs as a dialog too; it cannot own itself.
    return owner != nullptr && owner != this ? owner->m_hWnd : nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    HookCreation hook(this);
    return ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDTemplate),
                                pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, AfxDlgProc,
                                0) != nullptr
               ? TRUE
               : FALSE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int nResult) {
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::HandleInitDialog(WPARAM, LPARAM) {
    CRect before;
    GetWindowRect(&before);
    const BOOL result = OnInitDialog();
    CenterIfNotPlaced(before.TopLeft());
    return result;
}

void CDialog::CenterIfNotPlaced(POINT placeBeforeInit) {
    if (!::IsWindow(m_hWnd)) {
        return; // OnInitDialog destroyed it
    }
    // DS_CENTER templates were centred when they were created; children stay in their parent.
    if ((GetStyle() & (DS_CENTER | WS_CHILD)) != 0) {
        return;
    }
    CRect now;
    GetWindowRect(&now);
    if (now.TopLeft() == CPoint(placeBeforeInit)) {
        CenterWindow();
    }
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()
