// The machine Ombi runs on when none is given: Windows 2000 in English with one two-unit
// disk that has a password and a hint, plugged in.
#pragma once

#include <string_view>

namespace frontend {
std::string_view DefaultMachineScript();
}
