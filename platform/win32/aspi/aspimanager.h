// The exports of the simulated ASPI manager, which GetProcAddress hands out for
// "WNASPI32.DLL" on the 9x profiles.
#pragma once

#include "platform/win32/windef.h"

DWORD GetASPI32SupportInfo();
DWORD SendASPI32Command(LPVOID srb);
