#include "app/OmbiProcess.h"

#include "app/COmbiApp.h"
#include "ui/CTrayOwnerWindow.h"

int RunOmbiProcess() {
    COmbiApp app;
    CTrayOwnerWindow trayOwner;
    return AfxWinMain();
}

HWND OmbiMainWindow() {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}
