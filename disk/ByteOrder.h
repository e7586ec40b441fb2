// Multi-byte fields of disk requests and answers, which mix both byte orders. Every reader
// and writer takes any offset, aligned or not.
#pragma once

#include "platform/win32/windef.h"

// Byte 0 is the most significant (READ CAPACITY answer).
DWORD ReadBigEndian32(const BYTE* p);
// Byte 0 is the most significant (sector address of a command block).
void WriteBigEndian32(BYTE* p, DWORD value);
// Byte 0 is the least significant (geometry answer).
DWORD ReadLittleEndian32(const BYTE* p);
void WriteLittleEndian32(BYTE* p, DWORD value);
void WriteLittleEndian16(BYTE* p, WORD value);
