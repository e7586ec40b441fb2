// The main window: construction, initialisation, destruction, its message map and the
// messages that only draw or move the focus.
#include "ui/COmbiDlg.h"

#include "res/resource.h"
#include "ui/CAboutDlg.h"
#include "ui/MinimizedIcon.h"
#include "ui/OmbiMessages.h"

namespace {

constexpr const char kProductName[] = "Ombi";

} // namespace

// The tray menu and the bitmap buttons share their handlers. A button click carries notification
// code 0, the same as a menu command, so ON_COMMAND catches both.
BEGIN_MESSAGE_MAP(COmbiDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_BUTTON_HOVER, OnButtonHover)
ON_CBN_SELCHANGE(IDC_DISK_COMBO, OnSelchangeDiskCombo)
ON_COMMAND(ID_TRAY_PCLOCK, OnLaunchPcLock)
ON_COMMAND(ID_TRAY_FORMAT, OnLaunchFormat)
ON_COMMAND(ID_TRAY_LOGIN, OnLogin)
ON_COMMAND(ID_VISIT_WEB_SITE, OnVisitWebSite)
ON_WM_CLOSE()
ON_WM_SIZE()
ON_COMMAND(IDC_BTN_PCLOCK, OnLaunchPcLock)
ON_COMMAND(IDC_BTN_FORMAT, OnLaunchFormat)
ON_COMMAND(IDC_BTN_LOGIN, OnLogin)
ON_WM_TIMER()
ON_MESSAGE(WM_TRAY_NOTIFY, OnTrayNotify)
END_MESSAGE_MAP()

COmbiDlg::COmbiDlg(CWnd* pParent)
    : CDialog(IDD_OMBI_DIALOG, pParent), m_strCaption(kProductName),
      m_discovery(m_channel, DiscoveryRole::MainWindow) {
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    // The discovery state took the OS version record (extended form) as it was made.
    m_discovery.ForgetAspiAddresses();
    // Set before the scan, which may already need to report a disk that is not ready.
    m_discovery.SetNotReadyHandler([this] { OnDiskNotReady(); });
    m_discovery.ScanForDisks();
}

COmbiDlg::~COmbiDlg() {
    ::Shell_NotifyIconA(NIM_DELETE, &m_nid);
    // The buttons' windows went with the dialog's; their objects are ours to free.
    CHoverButton::Discard(m_pBtnPcLock);
    // Discard accepts a null pointer, so a button that was never created needs no test here.
    CHoverButton::Discard(m_pBtnFormat);
    CHoverButton::Discard(m_pBtnLogin);
}

void COmbiDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

BOOL COmbiDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    CString about;
    about.LoadString(IDS_ABOUTBOX);
    // FALSE asks for this window's own copy of the system menu, which may be changed; TRUE would
    // reset it to the default.
    if (CMenu* sysMenu = GetSystemMenu(FALSE); sysMenu != nullptr && !about.IsEmpty()) {
        sysMenu->AppendMenu(MF_SEPARATOR);
        sysMenu->AppendMenu(MF_STRING, ID_SYS_ABOUT, about);
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    AddTrayIcon();
    RebuildWindow();
    UpdateCompanionFromDisk();
    SetTimer(TIMER_CENTER, kCenterDelayMs);
    // Left by a first scan that failed in the constructor. The close is posted, so it is handled
    // only after initialisation has returned.
    if (m_bCloseWhenCreated) {
        PostMessage(WM_CLOSE);
    }
    return TRUE;
}

// The shell reads as many bytes of the record as its size field announces.
static_assert(sizeof(NOTIFYICONDATA) >= NOTIFYICONDATAA_V2_SIZE);

void COmbiDlg::AddTrayIcon() {
    m_nid = NOTIFYICONDATA{};
    m_nid.cbSize = NOTIFYICONDATAA_V2_SIZE;
    m_nid.hWnd = m_hWnd;
    // The shell knows the icon by window and id together. The destructor passes this same record
    // to remove it, so neither field may change in between.
    m_nid.uID = kTrayIconId;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON;
    m_nid.uCallbackMessage = WM_TRAY_NOTIFY;
    m_nid.hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ::Shell_NotifyIconA(NIM_ADD, &m_nid);
}

// During the constructor's scan m_hWnd is still null, and the message box then simply has no
// owner.
void COmbiDlg::OnDiskNotReady() {
    CString text;
    text.LoadString(IDS_NOT_READY);
    ::MessageBoxA(m_hWnd, text, m_strCaption, MB_OK | MB_ICONHAND);
    // The first scan runs before the window exists; its close waits for the window.
    if (m_hWnd != nullptr) {
        PostMessage(WM_CLOSE);
    } else {
        m_bCloseWhenCreated = true;
    }
}

// Any value other than the full or no-login state is stored as exit-only, so an unexpected state
// offers the smallest menu.
void COmbiDlg::SetTrayMenuState(int nState) {
    m_nTrayMenu = nState == TrayMenuFull || nState == TrayMenuNoLogin ? nState : TrayMenuExitOnly;
}

UINT COmbiDlg::TrayMenuResource(int nState) {
    switch (nState) {
    case TrayMenuFull:
        return IDR_TRAY_FULL;
    case TrayMenuNoLogin:
        return IDR_TRAY_NO_LOGIN;
    default:
        return IDR_TRAY_EXIT_ONLY;
    }
}

void COmbiDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // Windows uses the low four bits of a system command itself, hence the mask. ID_SYS_ABOUT must
    // have no bits outside the mask, or this test could never match.
    if ((nID & kSysCommandMask) == ID_SYS_ABOUT) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void COmbiDlg::OnPaint() {
    // When no icon was painted, the base has to handle the message: until the update region is
    // validated, Windows keeps sending WM_PAINT.
    if (!PaintMinimizedIcon(*this, m_hIcon)) {
        CDialog::OnPaint();
    }
}

HCURSOR COmbiDlg::OnQueryDragIcon() {
    return m_hIcon;
}

// lParam is the m_nNotifyId that CHoverButton sends from its own mouse-move handler. An id not
// listed here leaves the focus where it is.
LRESULT COmbiDlg::OnButtonHover(WPARAM, LPARAM lParam) {
    CHoverButton* button = nullptr;
    switch (lParam) {
    case IDC_BTN_PCLOCK:
        button = m_pBtnPcLock;
        break;
    case IDC_BTN_FORMAT:
        button = m_pBtnFormat;
        break;
    case IDC_BTN_LOGIN:
        button = m_pBtnLogin;
        break;
    default:
        break;
    }
    // The pointer may be null, or the object may have no window.
    if (button != nullptr && button->GetSafeHwnd() != nullptr) {
        button->SetFocus();
    }
    return 1;
}

void COmbiDlg::OnMouseMove(UINT nFlags, CPoint point) {
    // The pointer is over the background: the hover look leaves the buttons.
    SetFocus();
    CDialog::OnMouseMove(nFlags, point);
}

// Messages that the message map does not handle end up here. Only a return from the tray with the
// right tag stops here; the others are acted on and still go to the base, whose result is
// returned.
LRESULT COmbiDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DEVICECHANGE:
        OnDeviceChangeEvent(wParam, lParam);
        break;
    case WM_RETURN_FROM_TRAY:
        if (wParam == kReturnFromTrayTag) {
            OnReturnFromTray();
            return 0;
        }
        break;
    case WM_PCLOCK_CLOSED:
    case WM_PCLOCK_OPEN:
        // The tag in wParam tells the program's own message from another that happens to use the
        // same number.
        if (wParam == kPcLockTag) {
            OnPcLockMessage(message == WM_PCLOCK_CLOSED);
        }
        break;
    default:
        break;
    }
    return CDialog::DefWindowProc(message, wParam, lParam);
}
