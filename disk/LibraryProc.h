// An export of a library loaded at run time, as the pointer type of its signature.
#pragma once

#include "platform/win32/windows.h"

// Null when the library has no export of that name. GetProcAddress answers with a
// procedure of no particular signature; the cast goes through the generic function type,
// which says that the caller names the real one.
template <class Proc> Proc GetLibraryProc(HMODULE library, LPCSTR name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}
