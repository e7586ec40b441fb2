// The program icon drawn in a minimised window, as the program's windows paint themselves.
#pragma once

#include "platform/mfc/afxwin.h"

// Draws the icon centred in the window's client area when the window is minimised; false,
// with nothing drawn, when it is not.
bool PaintMinimizedIcon(CWnd& window, HICON icon);
