// A dialog from a template of the resources. DoModal runs it until EndDialog: Enter is IDOK
// (OnOK), Escape and WM_CLOSE are IDCANCEL (OnCancel).
#pragma once

#include "platform/mfc/CWnd.h"

class CDialog : public CWnd {
public:
    CDialog() = default;
    // With no parent the dialog has no owner and disables nothing while it runs.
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

    DECLARE_MESSAGE_MAP()
};
