// Scenario files and the transcript are UTF-8; the program's texts are bytes of the
// machine's ANSI code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace display {

std::string ToUtf8(std::string_view bytes, std::uint32_t codePage);
// Characters the code page cannot hold become '?'.
std::string FromUtf8(std::string_view utf8, std::uint32_t codePage);

} // namespace display
