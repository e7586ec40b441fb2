// The shell's taskbar as windows of the window layer: a topmost bar along the bottom of the
// screen that never takes the activation, with the Start button, the task buttons' band and
// the notification area as its children. A press on the screen reaches them through the
// same hit-testing as any window's; each part carries out what a person's press means.
#pragma once

#include "platform/win32/programs/TaskbarLayout.h"
#include "platform/win32/winuser.h"

namespace win32 {

// The taskbar's window, made (hidden) when first needed; null while none was made.
HWND TaskbarWindow();
HWND FindTaskbarWindow();
// Puts the taskbar on the screen, where presses reach it.
void ShowTaskbar();
// The notification area grows or shrinks with its icons, the task buttons' band with it.
void LayOutTaskbar();
// The layout for the windows and icons there are now.
TaskbarLayout CurrentTaskbarLayout();

} // namespace win32
