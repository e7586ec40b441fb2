// Case of names as the system compares them (registry keys, files, modules, device
// identifiers): only the ASCII letters fold, every other byte stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace machine {

bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);

} // namespace machine
