#include "app/COmbiApp.h"

#include "ui/COmbiDlg.h"

BEGIN_MESSAGE_MAP(COmbiApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

COmbiApp::COmbiApp() : CWinApp(nullptr) {
    // Open first: the check does not rely on the error code of the create.
    if (HANDLE running = ::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName)) {
        ::CloseHandle(running);
        msvcrt::exit(0);
    }
    // Kept open for the life of the process; a failure leaves the program unguarded.
    ::CreateMutexA(nullptr, FALSE, kInstanceMutexName);
}

BOOL COmbiApp::InitInstance() {
    AfxEnableControlContainer();
    Enable3dControls();
    COmbiDlg dlg(nullptr);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The dialog object ends with this function.
    m_pMainWnd = nullptr;
    return FALSE;
}
