/*
 * Paints a minimised window's icon and leaves any other window's painting to the caller.
 */
#include "ui/MinimizedIcon.h"

bool PaintMinimizedIcon(CWnd& window, HICON icon) {
    if (!window.IsIconic()) {
        return false;
    }
    CPaintDC dc(&window);
    window.SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect client;
    window.GetClientRect(&client);
    // Adding 1 rounds an odd gap up: width 37 with a 32-pixel icon gives 3.
    const int x = (client.Width() - cxIcon + 1) / 2;
    const int y = (client.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, icon);
    return true;
}
