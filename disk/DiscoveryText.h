// Small text helpers of the lookups: byte-wise searches and ASCII case folding on
// zero-terminated texts, as the names the system gives devices are plain ASCII.
#pragma once

#include "platform/win32/windows.h"

#include <cstddef>

// Byte-wise, case-sensitive: whether `part` occurs in `text`.
bool Contains(LPCSTR text, LPCSTR part);
// Folds ASCII letters to lower case in place.
void FoldToLower(char* text);
// Copies at most size - 1 bytes and always terminates.
void CopyText(char* dest, std::size_t size, LPCSTR source);
// The first `count` characters of two texts agree, ignoring the case of ASCII letters.
bool SameStartNoCase(LPCSTR a, LPCSTR b, std::size_t count);
// The ASPI bus walk's test of an INQUIRY answer: its first 36 bytes, with zero bytes read
// as '$' and ASCII letters folded to lower case, hold both `model` and `revision`.
bool InquiryAnswerMatches(const BYTE* answer, LPCSTR model, LPCSTR revision);
