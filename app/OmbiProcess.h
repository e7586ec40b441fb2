// One process of Ombi, for the front ends that start it.
#pragma once

#include "platform/win32/windows.h"

// Builds the process's static objects in their order (the application object, which ends
// a second instance at once through the run-time's exit, then the hidden owner window of
// the notification area), runs the program and destroys them in reverse. Returns the exit
// code. A process that ends itself leaves by the platform's process exit, which the front
// end catches.
int RunOmbiProcess();

// The running process's main window, or null.
HWND OmbiMainWindow();
