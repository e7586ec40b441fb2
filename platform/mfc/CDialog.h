// A dialog from a template of the resources. DoModal runs it until EndDialog: Enter is IDOK
// (OnOK), Escape and WM_CLOSE are IDCANCEL (OnCancel). Its owner (see CWnd::GetSafeOwner)
// takes no input while the run lasts and is active again after it. A dialog that
// OnInitDialog did not move is centred over its owner, or on the screen when it has none.
#pragma once

#include "platform/mfc/CWnd.h"

class CDialog : public CWnd {
public:
    CDialog() = default;
    // With no parent a modal run is owned by the application's main window.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

    // IDOK, IDCANCEL or another EndDialog value; -1 when the template is missing.
    virtual INT_PTR DoModal();
    // A modeless dialog.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Fills the controls (UpdateData(FALSE)); TRUE lets the first control take the focus.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int nResult);

protected:
    BOOL HandleInitDialog(WPARAM wParam, LPARAM lParam) override;

private:
    // The window that a modal run disables: none for the main window's own run.
    HWND ModalOwner() const;
    // Centres the dialog unless it left its place during OnInitDialog or has one already.
    void CenterIfNotPlaced(POINT placeBeforeInit);

    DECLARE_MESSAGE_MAP()
};
