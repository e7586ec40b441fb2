/*
 * Ties window handles to CWnd objects and routes their messages. The creation hook, or
 * SubclassWindow for an existing window, enters the handle in the permanent map and installs
 * AfxWndProc as the window's procedure. From there a message passes through WindowProc and
 * OnWndMsg to a handler, or else to DefWindowProc, which calls the replaced procedure if one was
 * stored. Handlers reach the same default through Default, which repeats the message kept in
 * g_lastSent. WM_NCDESTROY ends the tie, with PostNcDestroy as the last step.
 */
#include "platform/mfc/CWnd.h"

#include "platform/mfc/AfxGdi.h"
#include "platform/mfc/AfxTempMap.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"
#include "platform/win32/windows.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Handles and their permanent objects. Window handles are never reused, so an entry left
// by a window of an earlier machine can never be mistaken for a new one.
std::unordered_map<HWND, CWnd*>& Permanent() {
    static auto* map = new std::unordered_map<HWND, CWnd*>;
    return *map;
}

CTempMap<CWnd, HWND>& Temporary() {
    static auto* map = new CTempMap<CWnd, HWND>;
    return *map;
}

// The message being handled, for Default().
MSG g_lastSent{};

// The object that waits for the next window to be created; null once the hook has bound it.
CWnd* g_pWndInit = nullptr;
HHOOK g_hCbtHook = nullptr;

// The system calls this before it sends WM_NCCREATE, so the object receives that message and the
// ones after it.
LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_pWndInit != nullptr) {
        // Taken out at once: windows created inside this one, such as a dialog's controls, pass
        // through the hook too and must not bind to the same object.
        CWnd* wnd = std::exchange(g_pWndInit, nullptr);
        auto hwnd = reinterpret_cast<HWND>(wParam);
        wnd->Attach(hwnd);
        auto old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
        // The former procedure is kept for DefWindowProc. Storing AfxWndProc itself would make the
        // default call come back to the object without end.
        if (old != AfxWndProc) {
            wnd->m_pfnSuper = old;
        }
    }
    return CallNextHookEx(g_hCbtHook, code, wParam, lParam);
}

} // namespace

// These four carry the z-order codes that SetWindowPos takes in place of a window. They are not
// entered in the permanent map, so their destructors destroy nothing.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

void AfxHookWindowCreate(CWnd* pWnd) {
    if (g_hCbtHook == nullptr) {
        // A hook of this thread only: one for every thread needs a module of its own.
        g_hCbtHook = SetWindowsHookExA(WH_CBT, CbtFilterHook, nullptr, ::GetCurrentThreadId());
    }
    g_pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate() {
    if (g_hCbtHook != nullptr) {
        UnhookWindowsHookEx(g_hCbtHook);
        g_hCbtHook = nullptr;
    }
    // The hook clears g_pWndInit when it binds, so a pointer still set means that no window was
    // made for the object. Clearing it below keeps a later creation from binding to it.
    const bool bound = g_pWndInit == nullptr;
    g_pWndInit = nullptr;
    return bound ? TRUE : FALSE;
}

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (wnd == nullptr) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // Handling a message can send others, which overwrite g_lastSent. The destructor puts the
    // outer message back, also after an exception, so that Default in the outer handler repeats
    // the right one.
    struct Restore {
        MSG saved;
        ~Restore() { g_lastSent = saved; }
    } restore{g_lastSent};
    g_lastSent = MSG{hwnd, message, wParam, lParam, 0, {}};
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // This is the last message a window gets. The map is asked again because a handler may have
    // detached or deleted the object, and wnd would then point to nothing.
    if (message == WM_NCDESTROY) {
        if (CWnd* still = CWnd::FromHandlePermanent(hwnd)) {
            still->OnNcDestroyed();
        }
    }
    return result;
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // Only the object that the map names for this handle destroys the window; a temporary object
    // merely refers to it.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
        // The derived parts are already gone here, so the messages of this destruction reach
        // CWnd's own virtual methods and not the overrides.
        if (::IsWindow(m_hWnd)) {
            ::DestroyWindow(m_hWnd);
        }
        if (m_hWnd != nullptr) {
            Detach();
        }
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    auto it = Permanent().find(hwnd);
    return it != Permanent().end() ? it->second : nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    if (CWnd* permanent = FromHandlePermanent(hwnd)) {
        return permanent;
    }
    // A temporary object is not in the permanent map, so the window's messages do not reach it.
    return Temporary().Get(hwnd, [](CWnd& wnd, HWND h) { wnd.m_hWnd = h; });
}

BOOL CWnd::Attach(HWND hwnd) {
    // A handle has one permanent object: a second Attach is refused, even from the same object,
    // and m_hWnd stays as it was.
    if (hwnd == nullptr || Permanent().count(hwnd) != 0) {
        return FALSE;
    }
    Permanent()[hwnd] = this;
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (hwnd != nullptr) {
        auto it = Permanent().find(hwnd);
        // The map may give this handle to another object, for example when this one is temporary;
        // that entry must stay.
        if (it != Permanent().end() && it->second == this) {
            Permanent().erase(it);
        }
    }
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    // Attach comes first so that AfxWndProc finds the object as soon as it is installed. If it is
    // refused, the window keeps its procedure.
    if (!Attach(hwnd)) {
        return FALSE;
    }
    auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    if (old != AfxWndProc) {
        m_pfnSuper = old;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND control =
        pParent != nullptr ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return control != nullptr ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper != nullptr && m_hWnd != nullptr) {
        // Must come before Detach, which clears m_hWnd.
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    }
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void*) {
    // For a child window the menu argument carries the control's ID, hence the cast of nID. rect
    // holds edges, not sizes: left 10 and right 110 give a width of 100.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
    // CreateWindowExA sends messages before it returns, so the object must be bound during the
    // call. The hook sets m_hWnd; hwnd serves only for the answer.
    AfxHookWindowCreate(this);
    HWND hwnd = ::CreateWindowExA(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth,
                                  nHeight, hWndParent, nIDorHMenu, AfxGetInstanceHandle(), lpParam);
    AfxUnhookWindowCreate();
    return hwnd != nullptr ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    HWND hwnd = m_hWnd;
    if (hwnd == nullptr) {
        return FALSE;
    }
    BOOL result = ::DestroyWindow(hwnd);
    // Normally WM_NCDESTROY has cleared m_hWnd by now. This covers a window whose last message did
    // not pass through AfxWndProc, and keeps the handle if the window still exists.
    if (m_hWnd == hwnd && !::IsWindow(hwnd)) {
        Detach();
    }
    return result;
}

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE));
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    const DWORD style = GetStyle();
    // Removal comes first, so a bit in both masks ends up set: style 5, remove 4, add 6 gives 7.
    const DWORD changed = (style & ~dwRemove) | dwAdd;
    // FALSE here says that there was nothing to change.
    if (changed == style) {
        return FALSE;
    }
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    if (nFlags != 0) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    }
    return TRUE;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

void CWnd::SetWindowText(LPCSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString);
}

int CWnd::GetWindowText(LPSTR lpszString, int nMaxCount) const {
    return ::GetWindowTextA(m_hWnd, lpszString, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const {
    const int length = ::GetWindowTextLengthA(m_hWnd);
    // Room for the text and its zero. The measured length can exceed what is then copied, so the
    // string takes copied as its length.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    const int copied = ::GetWindowTextA(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
    rString = CString(buffer.data(), copied);
}

int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthA(m_hWnd);
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) {
    ::SetDlgItemTextA(m_hWnd, nID, lpszString);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    // Emptied first, so that a missing control does not leave the previous text behind.
    rString.Empty();
    CWnd* item = GetDlgItem(nID);
    if (item == nullptr) {
        return 0;
    }
    item->GetWindowText(rString);
    return rString.GetLength();
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetSafeOwner(CWnd* pParent) {
    CWnd* start = pParent != nullptr ? pParent : AfxGetMainWnd();
    HWND hwnd = start != nullptr ? start->m_hWnd : nullptr;
    // A child window cannot own a dialog, so a start at a button, say, climbs to the top-level
    // window around it.
    while (hwnd != nullptr && (::GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) != 0) {
        hwnd = ::GetParent(hwnd);
    }
    if (hwnd == nullptr || !::IsWindow(hwnd)) {
        return nullptr;
    }
    // The caller's own object is returned when no climb was needed; CDialog::ModalOwner compares
    // that pointer with this.
    return hwnd == start->m_hWnd ? start : FromHandle(hwnd);
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
    return FromHandle(
        ::SetParent(m_hWnd, pWndNewParent != nullptr ? pWndNewParent->m_hWnd : nullptr));
}

CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

CWnd* CWnd::SetActiveWindow() {
    return FromHandle(::SetActiveWindow(m_hWnd));
}

CWnd* CWnd::GetActiveWindow() {
    return FromHandle(::GetActiveWindow());
}

BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}

CWnd* CWnd::GetForegroundWindow() {
    return FromHandle(::GetForegroundWindow());
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    ::ClientToScreen(m_hWnd, lpPoint);
}

// Converts the two corners as points, which relies on left and top, and right and bottom, lying
// side by side in RECT.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
               lpRect->bottom - lpRect->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    // A null pWndInsertAfter equals HWND_TOP, so the window rises to the top unless nFlags holds
    // SWP_NOZORDER.
    return ::SetWindowPos(m_hWnd, pWndInsertAfter != nullptr ? pWndInsertAfter->m_hWnd : nullptr, x,
                          y, cx, cy, nFlags);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    const DWORD style = GetStyle();
    HWND center = pAlternateOwner != nullptr ? pAlternateOwner->m_hWnd : nullptr;
    if (center == nullptr) {
        center = (style & WS_CHILD) != 0 ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    }
    CRect area;
    CRect around;
    if ((style & WS_CHILD) != 0) {
        ::GetClientRect(center, &area);
        // A child is placed in its parent's client coordinates, so the client rectangle is both
        // the target and the limit.
        around = area;
    } else {
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        around = area;
        // A missing, hidden or minimized owner gives no useful place, and the work area stays the
        // target.
        if (center != nullptr && ::IsWindowVisible(center) && !::IsIconic(center)) {
            ::GetWindowRect(center, &around);
        }
    }
    CRect self;
    GetWindowRect(&self);
    // With an owner from 100 to 500 and a width of 200, x is 300 - 100 = 200, and the window spans
    // 200 to 400.
    int x = (around.left + around.right) / 2 - self.Width() / 2;
    int y = (around.top + around.bottom) / 2 - self.Height() / 2;
    // Keep it inside the area.
    if (x + self.Width() > area.right) {
        x = area.right - self.Width();
    }
    // Left and top are corrected after right and bottom, so a window larger than the area keeps
    // its top left corner in view and overflows at the other side.
    if (x < area.left) {
        x = area.left;
    }
    if (y + self.Height() > area.bottom) {
        y = area.bottom - self.Height();
    }
    if (y < area.top) {
        y = area.top;
    }
    // The sizes of -1 are ignored because of SWP_NOSIZE.
    SetWindowPos(nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate,
                          prgnUpdate != nullptr ? static_cast<HRGN>(*prgnUpdate) : nullptr, flags);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption != nullptr ? lpszCaption : AfxGetAppName(),
                         nType);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    return reinterpret_cast<HICON>(
        ::SendMessageA(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

CDC* CWnd::GetDC() {
    return CDC::FromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC) {
    return pDC != nullptr ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    // A failed validation leaves DoDataExchange by exception and skips the remaining fields; those
    // already exchanged keep their new values.
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_COMMAND:
        // Commands are looked up by ID and code in OnCommand, not by the search at the end. An
        // unhandled one goes straight to DefWindowProc.
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    case WM_INITDIALOG:
        *pResult = HandleInitDialog(wParam, lParam);
        return TRUE;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // A control with an object may draw itself first; if it declines, this window's message
        // map is asked. For a menu hwndItem is a menu handle, so there is no control to look up.
        if (item != nullptr && item->CtlType != ODT_MENU) {
            CWnd* control = FromHandlePermanent(item->hwndItem);
            if (control != nullptr && control->OnChildNotify(message, wParam, lParam, pResult)) {
                return TRUE;
            }
        }
        break;
    }
    default:
        break;
    }
    if (const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message)) {
        *pResult = entry->pfn(this, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The replaced procedure gives a control or dialog its built-in behaviour. It must be called
    // through CallWindowProcA, because SetWindowLongPtrA can return a special handle instead of a
    // plain address.
    if (m_pfnSuper != nullptr) {
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A wParam of 0x01000005 splits into ID 5 and notification code 0x0100.
    const UINT nID = LOWORD(wParam);
    auto control = reinterpret_cast<HWND>(lParam);
    int code = HIWORD(wParam);
    if (control == nullptr) {
        code = CN_COMMAND; // a menu item or an accelerator
    } else if (CWnd* child = FromHandlePermanent(control);
               child != nullptr && child != this &&
               child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) {
        // The control's object has dealt with its own notification, so OnCmdMsg is not called.
        return TRUE;
    }
    return OnCmdMsg(nID, code, nullptr, nullptr);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) {
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

void CWnd::DoDataExchange(CDataExchange*) {
}

void CWnd::PostNcDestroy() {
}

BOOL CWnd::HandleInitDialog(WPARAM, LPARAM) {
    return static_cast<BOOL>(Default());
}

LRESULT CWnd::Default() {
    // Repeats the message as it arrived, so a handler's changes to its own parameters have no
    // effect. It makes sense only while a message is being handled.
    return DefWindowProc(g_lastSent.message, g_lastSent.wParam, g_lastSent.lParam);
}

void CWnd::OnNcDestroyed() {
    // The application must not keep pointing to a main window that is gone.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
    }
    Detach();
    m_pfnSuper = nullptr;
    // Stays last: an override may delete the object, and no member may be touched after that.
    PostNcDestroy();
}

// The handlers from here on ignore their parameters, because Default takes the message from
// g_lastSent. An override that calls its base version gets the window's standard behaviour.
int CWnd::OnCreate(LPCREATESTRUCT) {
    return static_cast<int>(Default());
}

void CWnd::OnDestroy() {
    Default();
}

void CWnd::OnClose() {
    Default();
}

void CWnd::OnPaint() {
    Default();
}

HCURSOR CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(Default());
}

void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}

void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}

void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}

void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}

void CWnd::OnTimer(UINT_PTR) {
    Default();
}

void CWnd::OnSize(UINT, int, int) {
    Default();
}

void CWnd::OnSetFocus(CWnd*) {
    Default();
}

void CWnd::OnKillFocus(CWnd*) {
    Default();
}

void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}

BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) {
    Default();
}

BOOL CWnd::OnDeviceChange(UINT, ULONG_PTR) {
    return static_cast<BOOL>(Default());
}
