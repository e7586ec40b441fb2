// The machine's ANSI code page and the lead bytes of its double-byte characters.
#pragma once

#include "platform/win32/windef.h"

// 1252, 950 or 936, from the machine's language.
UINT GetACP();
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar);
BOOL IsDBCSLeadByte(BYTE testChar);
