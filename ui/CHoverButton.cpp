#include "ui/CHoverButton.h"

#include "ui/OmbiMessages.h"

BEGIN_MESSAGE_MAP(CHoverButton, CBitmapButton)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void CHoverButton::OnMouseMove(UINT nFlags, CPoint point) {
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_BUTTON_HOVER, 0, static_cast<LPARAM>(m_nNotifyId));
    }
    CBitmapButton::OnMouseMove(nFlags, point);
}

LRESULT CHoverButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The count also comes down when the process ends in the middle of a click (the
    // handler left by an exception), so that the owner can still delete the button.
    struct BusyScope {
        CHoverButton* button;
        ~BusyScope() {
            if (--button->m_nBusy == 0 && button->m_bDiscarded) {
                delete button;
            }
        }
    };
    ++m_nBusy;
    const BusyScope scope{this};
    return CBitmapButton::WindowProc(message, wParam, lParam);
}

void CHoverButton::Discard(CHoverButton*& pButton) {
    CHoverButton* button = pButton;
    pButton = nullptr;
    if (button == nullptr) {
        return;
    }
    button->DestroyWindow();
    if (button->m_nBusy > 0) {
        button->m_bDiscarded = true;
    } else {
        delete button;
    }
}
