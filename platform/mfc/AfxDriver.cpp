/*
 * Reports which bitmap resources a button shows, going from the window handle to its CBitmapButton
 * and from each of its four bitmaps to a resource identifier.
 */
#include "platform/mfc/afxdriver.h"

#include "platform/mfc/CBitmapButton.h"
#include "platform/win32/driver.h"

namespace afx::driver {

std::optional<BitmapButtonImages> BitmapButtonImagesOf(HWND hwnd) {
    // dynamic_cast passes null through, so the one test below covers both a window with no
    // permanent object and one of another class.
    auto* button = dynamic_cast<CBitmapButton*>(CWnd::FromHandlePermanent(hwnd));
    if (button == nullptr) {
        return std::nullopt;
    }
    auto id = [](const CBitmap& bitmap) {
        return win32::driver::BitmapResourceId(static_cast<HBITMAP>(bitmap.m_hObject));
    };
    return BitmapButtonImages{id(button->m_bitmap), id(button->m_bitmapSel),
                              id(button->m_bitmapFocus), id(button->m_bitmapDisabled)};
}

} // namespace afx::driver
