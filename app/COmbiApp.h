// The application object: refuses a second instance and runs the main window as a modal
// dialog for the whole life of the process.
#pragma once

#include "platform/mfc/afxwin.h"

// The name of the single-instance mutex.
constexpr const char kInstanceMutexName[] = "Tessmark";

class COmbiApp : public CWinApp {
public:
    // Ends the process at once, with exit code 0 and nothing shown, when another instance
    // holds the mutex; otherwise creates it and keeps it for the life of the process.
    COmbiApp();

    // Runs the main window; always FALSE, so no message loop of the application's own runs.
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
