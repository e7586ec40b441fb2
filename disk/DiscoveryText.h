// Small text helpers of the lookups: byte-wise searches and ASCII case folding on
// zero-terminated texts, as the names the system gives devices are plain ASCII.
#pragma once

#include "disk/DiskTable.h"
#include "platform/win32/windows.h"

#include <cstddef>

// Byte-wise, case-sensitive: whether `part` occurs in `text`.
bool Contains(LPCSTR text, LPCSTR part);
// One byte with an ASCII letter folded to lower or upper case; any other byte as it is.
char LowerAscii(char ch);
char UpperAscii(char ch);
// Folds ASCII letters to lower case in place.
void FoldToLower(char* text);
// Copies at most size - 1 bytes and always terminates.
void CopyText(char* dest, std::size_t size, LPCSTR source);
// The first `count` characters of two texts agree, ignoring the case of ASCII letters.
bool SameStartNoCase(LPCSTR a, LPCSTR b, std::size_t count);
// The ASPI bus walk's test of an INQUIRY answer: its first 36 bytes, with zero bytes read
// as '$' and ASCII letters folded to lower case, hold both `model` and `revision`.
bool InquiryAnswerMatches(const BYTE* answer, LPCSTR model, LPCSTR revision);
// The unit identifier in a disk interface path: up to 10 characters from one past the end
// of the first occurrence of the revision text; empty when the path has no revision text.
void CutUnitId(LPCSTR path, LPCSTR revision, char (&id)[kUnitIdSize]);
// Whether a unit identifier names a unit of the disk with this serial string: the serial
// starts the identifier and ends where one of its "&" parts ends (so a whole identifier
// matches too). Case-sensitive; an empty serial stands for every disk. Only the identifier is
// searched, since the rest of a device's names (class GUID, vendor and product) can hold any
// 8-character run.
bool IsUnitOfSerial(LPCSTR unitId, LPCSTR serial);
