// The exports of the libraries a machine can load, for GetProcAddress.
#pragma once

#include "platform/win32/windef.h"

#include <string_view>

namespace win32 {
FARPROC FindExport(std::string_view module, std::string_view proc);
}
