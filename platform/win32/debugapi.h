// Text for an attached debugger; the machine's transcript records it.
#pragma once

#include "platform/win32/windef.h"

void OutputDebugStringA(LPCSTR text);

inline void OutputDebugString(LPCSTR text) {
    OutputDebugStringA(text);
}
