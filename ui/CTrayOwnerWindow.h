// The hidden window that owns the main window while it sits in the notification area, and
// the two operations that hide a window there and bring it back.
//
// The program has one such object, built at start-up right after the application object
// and destroyed at exit before it; its window is made on first use and never shown.
#pragma once

#include "platform/mfc/afxwin.h"

class CTrayOwnerWindow : public CWnd {
public:
    // Becomes the process's owner window object.
    CTrayOwnerWindow();
    ~CTrayOwnerWindow() override;

    // The process's object, or null before start-up made it.
    static CTrayOwnerWindow* Get();

    // Makes the hidden window if there is none yet; FALSE when that fails.
    BOOL CreateIfNeeded();

private:
    CTrayOwnerWindow* m_pPrevious;
};

// Puts the window under the owner window and hides it, leaving its place alone.
void HideToTray(CWnd* pWnd);
// Gives the window no parent, shows it (restored when it was minimised), redraws it and
// brings it to the front.
void RestoreFromTray(CWnd* pWnd);
