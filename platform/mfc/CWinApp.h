// The application object and the program's entry into it.
#pragma once

#include "platform/mfc/AfxMsgMap.h"
#include "platform/win32/winuser.h"

class CWnd;

#define ID_HELP 0xE146

class CWinThread : public CCmdTarget {
public:
    CWnd* m_pMainWnd = nullptr;
    MSG m_msgCur{};

    virtual BOOL InitInstance();
    // The thread's message loop, until WM_QUIT; then ExitInstance.
    virtual int Run();
    virtual int ExitInstance();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
};

class CWinApp : public CWinThread {
public:
    // The one application object registers itself; AfxGetApp finds it.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    LPCSTR m_pszAppName;
    HINSTANCE m_hInstance;

    // The three-dimensional look of dialogs; dialogs here always have it.
    BOOL Enable3dControls();
    afx_msg void OnHelp();

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();
// The program's module: its resources are found through it.
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The program's start: InitInstance, then the message loop when it answered TRUE, then
// ExitInstance. Returns the exit code.
int AfxWinMain();
void AfxEnableControlContainer(void* pOccManager = nullptr);
// A window class with DefWindowProc and these attributes, registered once; its name.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                           HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
