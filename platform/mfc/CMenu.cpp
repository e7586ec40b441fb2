/*
 * Wraps the Win32 menu calls around one handle, m_hMenu. Loading or creating a menu first destroys
 * the one held and then attaches the new handle; the destructor destroys whatever is still
 * attached. FromHandle instead serves handles through objects kept in a temporary map.
 */
#include "platform/mfc/CMenu.h"

#include "platform/mfc/AfxTempMap.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWnd.h"

#include <vector>

namespace {

// Allocated once and never deleted, so it is still there while static objects are destroyed at
// exit.
CTempMap<CMenu, HMENU>& Temporary() {
    static auto* map = new CTempMap<CMenu, HMENU>;
    return *map;
}

} // namespace

CMenu::~CMenu() {
    DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (hMenu == nullptr) {
        return nullptr;
    }
    return Temporary().Get(hMenu, [](CMenu& menu, HMENU h) { menu.m_hMenu = h; });
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (hMenu == nullptr) {
        return FALSE;
    }
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    DestroyMenu();
    // A failed load yields null: Attach answers FALSE and the object stays empty, as the old menu
    // is already gone.
    return Attach(::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource)));
}

BOOL CMenu::CreateMenu() {
    DestroyMenu();
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu() {
    DestroyMenu();
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr) {
        return FALSE;
    }
    // Detach clears m_hMenu before the system call, so a later DestroyMenu, such as the
    // destructor's, finds null and answers FALSE.
    return ::DestroyMenu(Detach());
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

UINT CMenu::GetMenuItemCount() const {
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}

UINT CMenu::GetMenuItemID(int nPos) const {
    return ::GetMenuItemID(m_hMenu, nPos);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    const int length = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    // One byte more for the closing zero: a text of 5 characters gets a buffer of 6.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    const int copied =
        ::GetMenuStringA(m_hMenu, nIDItem, buffer.data(), static_cast<int>(buffer.size()), nFlags);
    rString = CString(buffer.data(), copied);
    return copied;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    return ::GetMenuState(m_hMenu, nID, nFlags);
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd != nullptr ? pWnd->m_hWnd : nullptr,
                            lpRect);
}
