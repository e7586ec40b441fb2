// Scenario files and the transcript are UTF-8; the program's texts are bytes of the
// machine's ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace display {

std::string ToUtf8(std::string_view bytes, std::uint32_t codePage);
// Characters the code page cannot hold become '?'.
std::string FromUtf8(std::string_view utf8, std::uint32_t codePage);
// For secrets: converts into `out` (zero-terminated) without a copy on the heap. False, with
// `out` wiped, when a character cannot be held by the code page, the UTF-8 is malformed or
// the text does not fit in `capacity` bytes with its terminator.
bool FromUtf8Into(std::string_view utf8, std::uint32_t codePage, char* out, std::size_t capacity,
                  std::size_t& length);

} // namespace display
