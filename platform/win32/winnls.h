// Language identifiers and the thread's user-interface language, which picks the
// variant of every resource the program loads.
#pragma once

#include "platform/win32/windef.h"

typedef WORD LANGID;

#define LANG_NEUTRAL 0x00
#define LANG_CHINESE 0x04
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_CHINESE_TRADITIONAL 0x01
#define SUBLANG_CHINESE_SIMPLIFIED 0x02

#define MAKELANGID(primary, sub)                                                                   \
    (static_cast<LANGID>((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary)))
#define PRIMARYLANGID(lang) (static_cast<WORD>(lang) & 0x3ff)
#define SUBLANGID(lang) (static_cast<WORD>(lang) >> 10)

// The machine's language: 1033, 1028 or 2052.
LANGID GetThreadUILanguage();
