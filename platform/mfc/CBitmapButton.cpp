/*
 * Loads the images of a bitmap button, sizes the button and paints it. LoadBitmaps has to come
 * first, because SizeToContent measures the normal image and DrawItem falls back to it. DrawItem
 * picks the image anew from the state flags of each request and keeps nothing between calls.
 */
#include "platform/mfc/CBitmapButton.h"

BOOL CBitmapButton::LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel,
                                UINT nIDBitmapResourceFocus, UINT nIDBitmapResourceDisabled) {
    m_bitmap.DeleteObject();
    m_bitmapSel.DeleteObject();
    m_bitmapFocus.DeleteObject();
    m_bitmapDisabled.DeleteObject();
    // Without the normal image the others are not tried and all four stay empty. A failed optional
    // image only turns the result to FALSE, and loading goes on.
    if (!m_bitmap.LoadBitmap(nIDBitmapResource)) {
        return FALSE;
    }
    BOOL all = TRUE;
    const std::pair<UINT, CBitmap*> optional[] = {{nIDBitmapResourceSel, &m_bitmapSel},
                                                  {nIDBitmapResourceFocus, &m_bitmapFocus},
                                                  {nIDBitmapResourceDisabled, &m_bitmapDisabled}};
    for (const auto& [id, bitmap] : optional) {
        if (id != 0 && !bitmap->LoadBitmap(id)) {
            all = FALSE;
        }
    }
    return all;
}

void CBitmapButton::SizeToContent() {
    BITMAP bm{};
    if (m_bitmap.GetBitmap(&bm) == 0) {
        return;
    }
    // SWP_NOMOVE makes the call ignore the position, so -1, -1 has no effect.
    SetWindowPos(nullptr, -1, -1, bm.bmWidth, bm.bmHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    const UINT state = lpDIS->itemState;
    CBitmap* bitmap = &m_bitmap;
    // A pressed button usually has the focus as well, so testing the focus first would hide the
    // pressed image.
    if ((state & ODS_SELECTED) != 0 && m_bitmapSel.m_hObject != nullptr) {
        bitmap = &m_bitmapSel;
    } else if ((state & ODS_FOCUS) != 0 && m_bitmapFocus.m_hObject != nullptr) {
        bitmap = &m_bitmapFocus;
    } else if ((state & ODS_DISABLED) != 0 && m_bitmapDisabled.m_hObject != nullptr) {
        bitmap = &m_bitmapDisabled;
    }
    CDC target;
    // Attach does not mark the context as owned; it is only lent for this message.
    target.Attach(lpDIS->hDC);
    CDC memory;
    memory.CreateCompatibleDC(&target);
    CBitmap* old = memory.SelectObject(bitmap);
    const RECT& r = lpDIS->rcItem;
    target.BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &memory, 0, 0, SRCCOPY);
    // The earlier bitmap goes back before the memory context is deleted, so the button's image is
    // not left selected in it.
    memory.SelectObject(old);
    target.Detach();
}
