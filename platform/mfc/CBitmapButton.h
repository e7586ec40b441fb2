// An owner-drawn button that shows one of four bitmaps: the selected one while pressed,
// else the focus one while it has the focus, else the disabled one while disabled, else the
// normal one. A missing optional image falls through to the next rule.
#pragma once

#include "platform/mfc/AfxControls.h"
#include "platform/mfc/AfxGdi.h"

class CBitmapButton : public CButton {
public:
    CBitmap m_bitmap;         // normal
    CBitmap m_bitmapSel;      // selected (pressed)
    CBitmap m_bitmapFocus;    // focus
    CBitmap m_bitmapDisabled; // disabled

    // Bitmap resources in the thread's language; 0 leaves an image out. FALSE when the
    // normal one, or any named one, cannot be loaded.
    BOOL LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel = 0,
                     UINT nIDBitmapResourceFocus = 0, UINT nIDBitmapResourceDisabled = 0);
    // The size of the normal bitmap.
    void SizeToContent();
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
};
