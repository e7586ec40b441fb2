// What a password and a hint may be, and how many wrong passwords the controller takes:
// the dialogs' edits, the disk commands and the password sequences keep to the same numbers.
#pragma once

#include "platform/win32/windows.h"

// What a password and a hint take, in bytes of the ANSI code page.
constexpr int kMaxPasswordChars = 8;
constexpr int kMaxHintChars = 20;
// The controller takes no password once its count of wrong ones reaches this.
constexpr int kAttemptsExhausted = 3;

// Whether a password block carries the whole password. The block takes as many bytes as
// the text has characters, so double-byte characters would lose the password's tail and
// the disk would keep, or compare, a shorter password than the one typed.
bool CanCarryPassword(LPCSTR password);
