// Writes a compiled script as C++ source that defines win32::res::ProgramResources().
#pragma once

#include "tools/rc/Script.h"

#include <string>

namespace rc {

std::string EmitCpp(const CompiledScript& script, const std::string& sourceName);

} // namespace rc
