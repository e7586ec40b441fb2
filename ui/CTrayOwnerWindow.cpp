#include "ui/CTrayOwnerWindow.h"

namespace {

CTrayOwnerWindow* g_pTrayOwner = nullptr;

// A class with no style, cursor, brush or icon; registering it again finds the first one.
LPCSTR OwnerWindowClass() {
    return AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
}

} // namespace

CTrayOwnerWindow::CTrayOwnerWindow() : m_pPrevious(g_pTrayOwner) {
    g_pTrayOwner = this;
}

CTrayOwnerWindow::~CTrayOwnerWindow() {
    if (g_pTrayOwner == this) {
        g_pTrayOwner = m_pPrevious;
    }
    DestroyWindow();
}

CTrayOwnerWindow* CTrayOwnerWindow::Get() {
    return g_pTrayOwner;
}

BOOL CTrayOwnerWindow::CreateIfNeeded() {
    if (m_hWnd != nullptr) {
        return TRUE;
    }
    return CreateEx(0, OwnerWindowClass(), "", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr);
}

void HideToTray(CWnd* pWnd) {
    OwnerWindowClass();
    CTrayOwnerWindow* owner = CTrayOwnerWindow::Get();
    if (owner != nullptr && owner->CreateIfNeeded()) {
        pWnd->SetParent(owner);
    }
    // A style change only: the window keeps its place.
    pWnd->ModifyStyle(WS_VISIBLE, 0);
}

void RestoreFromTray(CWnd* pWnd) {
    pWnd->SetParent(nullptr);
    pWnd->ModifyStyle(0, WS_VISIBLE);
    // A window left minimised would come back as a bare caption with no controls and no
    // keyboard: bring it back to its normal size.
    if (pWnd->IsIconic()) {
        pWnd->ShowWindow(SW_RESTORE);
    }
    pWnd->RedrawWindow(nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    CTrayOwnerWindow* owner = CTrayOwnerWindow::Get();
    if (owner != nullptr && owner->GetSafeHwnd() != nullptr) {
        owner->SetActiveWindow();
    }
    pWnd->SetActiveWindow();
    pWnd->SetForegroundWindow();
}
