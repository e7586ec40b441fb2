/*
 * Starts the program and runs its message loop. Constructing a CWinApp makes it the current
 * application, g_pApp, which AfxGetApp and the helpers built on it return or read. AfxWinMain
 * calls InitInstance on that object and, on success, Run, which offers messages to the window
 * objects before dispatching them. Window classes are registered on demand under names made from
 * their attributes.
 */
#include "platform/mfc/CWinApp.h"

#include "platform/mfc/CWnd.h"
#include "platform/win32/windows.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

CWinApp* g_pApp = nullptr;
// Application objects still alive, the newest last: a second instance that ends inside its
// constructor hands the first one back its place.
std::vector<CWinApp*>& LiveApps() {
    // Never deleted, so an application object with static lifetime can still remove itself at
    // exit.
    static auto* apps = new std::vector<CWinApp*>;
    return *apps;
}
// The program's module: on Windows it need not be loaded where a 32-bit program usually is.
HINSTANCE ProgramModule() {
    return ::GetModuleHandleA(nullptr);
}
// The module's name stands for the application's when it was given none.
constexpr const char* kModuleName = "ombi";

} // namespace

BOOL CWinThread::InitInstance() {
    // An application that does not override this ends without a loop, since AfxWinMain calls Run
    // only after TRUE.
    return FALSE;
}

int CWinThread::Run() {
    // WM_QUIT makes GetMessageA return 0 and leaves the exit code in m_msgCur.wParam, where
    // ExitInstance reads it.
    while (::GetMessageA(&m_msgCur, nullptr, 0, 0)) {
        if (!PreTranslateMessage(&m_msgCur)) {
            ::TranslateMessage(&m_msgCur);
            ::DispatchMessageA(&m_msgCur);
        }
    }
    return ExitInstance();
}

int CWinThread::ExitInstance() {
    return static_cast<int>(m_msgCur.wParam);
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    // The message's own window is asked first, then its parents, up to and including the first
    // window that is not a child. The first TRUE ends the walk and keeps the message from being
    // dispatched.
    for (HWND hwnd = pMsg->hwnd; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd != nullptr && wnd->PreTranslateMessage(pMsg)) {
            return TRUE;
        }
        // GetParent returns the owner of an owned pop-up; stopping here keeps a dialog's messages
        // away from its owner.
        if ((::GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) == 0) {
            break;
        }
    }
    return FALSE;
}

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName), m_hInstance(ProgramModule()) {
    LiveApps().push_back(this);
    g_pApp = this;
}

CWinApp::~CWinApp() {
    auto& apps = LiveApps();
    apps.erase(std::remove(apps.begin(), apps.end(), this), apps.end());
    if (g_pApp == this) {
        g_pApp = apps.empty() ? nullptr : apps.back();
    }
}

BOOL CWinApp::Enable3dControls() {
    return TRUE;
}

void CWinApp::OnHelp() {
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() {
    return g_pApp;
}

CWnd* AfxGetMainWnd() {
    return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr;
}

LPCSTR AfxGetAppName() {
    return g_pApp != nullptr && g_pApp->m_pszAppName != nullptr ? g_pApp->m_pszAppName
                                                                : kModuleName;
}

HINSTANCE AfxGetInstanceHandle() {
    return ProgramModule();
}

HINSTANCE AfxGetResourceHandle() {
    return ProgramModule();
}

int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return -1;
    }
    if (!app->InitInstance()) {
        if (app->m_pMainWnd != nullptr) {
            // InitInstance can have made the main window before it answered FALSE.
            app->m_pMainWnd->DestroyWindow();
        }
        return app->ExitInstance();
    }
    return app->Run();
}

void AfxEnableControlContainer(void*) {
}

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    static std::set<std::string> names;
    char name[96];
    std::snprintf(name, sizeof name, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(ProgramModule()),
                  nClassStyle, static_cast<void*>(hCursor), static_cast<void*>(hbrBackground),
                  static_cast<void*>(hIcon));
    // A set does not move its strings when it grows, so the returned pointer stays good, and equal
    // attributes give the same name again.
    const std::string& stored = *names.insert(name).first;
    WNDCLASSA existing;
    if (!::GetClassInfoA(ProgramModule(), stored.c_str(), &existing)) {
        WNDCLASSA cls{};
        cls.style = nClassStyle;
        cls.lpfnWndProc = ::DefWindowProcA;
        cls.hInstance = ProgramModule();
        cls.hIcon = hIcon;
        cls.hCursor = hCursor;
        cls.hbrBackground = hbrBackground;
        cls.lpszClassName = stored.c_str();
        ::RegisterClassA(&cls);
    }
    return stored.c_str();
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) {
    CWnd* main = AfxGetMainWnd();
    HWND owner = main != nullptr ? main->m_hWnd : nullptr;
    return ::MessageBoxA(owner, lpszText, AfxGetAppName(), nType);
}
