/*
 * Ties bitmap and device context handles to C++ objects that decide when the handle is released. A
 * bitmap object deletes what it holds, while a CDC deletes on destruction only a context it made
 * with CreateCompatibleDC. Handles that come from elsewhere are wrapped by FromHandle through
 * shared maps, which detach a wrapper before dropping it. Detach therefore carries the ownership
 * rule: once it has emptied the member, a later destructor finds nothing to release.
 */
#include "platform/mfc/AfxGdi.h"

#include "platform/mfc/AfxTempMap.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/winuser.h"

namespace {

// The map is never deleted, so its wrappers stay usable even while static objects are being
// destroyed at exit.
CTempMap<CBitmap, HBITMAP>& TemporaryBitmaps() {
    static auto* map = new CTempMap<CBitmap, HBITMAP>;
    return *map;
}

CTempMap<CDC, HDC>& TemporaryDcs() {
    static auto* map = new CTempMap<CDC, HDC>;
    return *map;
}

} // namespace

CGdiObject::~CGdiObject() {
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == nullptr) {
        return FALSE;
    }
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) {
        return FALSE;
    }
    // Detach empties the member before the system call, so the destructor cannot delete the same
    // handle a second time.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
    return ::GetObjectA(m_hObject, nCount, lpObject);
}

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) {
    if (hBitmap == nullptr) {
        return nullptr;
    }
    return TemporaryBitmaps().Get(hBitmap, [](CBitmap& b, HBITMAP h) { b.m_hObject = h; });
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
    // The old bitmap goes first. If the load then fails, Attach refuses the null handle and the
    // object stays empty.
    DeleteObject();
    return Attach(::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource)));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const {
    return GetObject(sizeof(BITMAP), pBitMap);
}

CDC::~CDC() {
    if (m_bOwned) {
        DeleteDC();
    }
}

CDC* CDC::FromHandle(HDC hDC) {
    if (hDC == nullptr) {
        return nullptr;
    }
    return TemporaryDcs().Get(hDC, [](CDC& dc, HDC h) { dc.m_hDC = h; });
}

BOOL CDC::Attach(HDC hDC) {
    if (hDC == nullptr) {
        return FALSE;
    }
    m_hDC = hDC;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = nullptr;
    m_bOwned = false;
    return h;
}

// A null pDC asks for a memory context compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    m_hDC = ::CreateCompatibleDC(pDC != nullptr ? pDC->m_hDC : nullptr);
    m_bOwned = m_hDC != nullptr;
    return m_bOwned ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    return ::DeleteDC(Detach());
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    HGDIOBJ old = ::SelectObject(m_hDC, pBitmap != nullptr ? pBitmap->m_hObject : nullptr);
    return CBitmap::FromHandle(static_cast<HBITMAP>(old));
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop) {
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC != nullptr ? pSrcDC->m_hDC : nullptr, xSrc,
                    ySrc, dwRop);
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) {
    return ::DrawIcon(m_hDC, x, y, hIcon);
}

// The window handle is copied, so the destructor can call EndPaint without touching pWnd. EndPaint
// needs the same m_ps that BeginPaint filled.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) {
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

// A null pWnd gives the context of the whole screen, as GetDC does for a null window.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr) {
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, Detach());
}
