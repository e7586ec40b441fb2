// A bitmap button that tells its parent when the pointer moves over it (WM_BUTTON_HOVER
// with its m_nNotifyId), so the parent can give it the focus and with it the focus image.
#pragma once

#include "platform/mfc/afxwin.h"

class CHoverButton : public CBitmapButton {
public:
    CHoverButton() = default;
    ~CHoverButton() override = default;

    // Destroys the button's window and deletes the object, and clears the pointer. When the
    // button is still handling a message of its own further up the stack (a click whose
    // command opened a nested loop in which the owner rebuilt its controls), the object is
    // deleted once that message is done, so the handler never returns into freed memory.
    static void Discard(CHoverButton*& pButton);

    int m_nNotifyId = 0; // sent to the parent on a mouse move; the owner sets the control id

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    int m_nBusy = 0; // messages of this button being handled, nested
    bool m_bDiscarded = false;
};
