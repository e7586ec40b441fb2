// The system's own icons (message boxes, the default application icon), drawn in the
// classic style since the window layer names them only by number.
#pragma once

#include "frontend/desktop/Fonts.h"

namespace frontend {

enum SystemIconId : unsigned {
    kIconApplication = 32512,
    kIconHand = 32513,
    kIconQuestion = 32514,
    kIconExclamation = 32515,
    kIconAsterisk = 32516,
};

// Draws the icon `id` with its top-left corner at (x, y), `size` pixels square.
void DrawSystemIcon(Canvas& canvas, Fonts& fonts, unsigned id, int x, int y, int size);

} // namespace frontend
