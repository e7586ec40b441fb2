// Replaces entries of a module's import table, so that the calls a program makes to one
// library function reach ours first.
#pragma once

#include <windows.h>

namespace ground {

// Points every import of `function` from `library` (case-insensitive names) in `module` at
// `replacement`; returns the original address, or null when the module does not import it.
void* PatchImport(HMODULE module, const char* library, const char* function, void* replacement);

} // namespace ground
