// Scenario files and the transcript are UTF-8; the program's texts are bytes of the
// machine's ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace frontend {

std::string ToUtf8(std::string_view bytes, std::uint32_t codePage);
// Characters the code page cannot hold become '?'.
std::string FromUtf8(std::string_view utf8, std::uint32_t codePage);
// For secrets: converts into `out` (zero-terminated) without a copy on the heap. False, with
// `out` wiped, when a character cannot be held by the code page, the UTF-8 is malformed or
// the text does not fit in `capacity` bytes with its terminator.
bool FromUtf8Into(std::string_view utf8, std::uint32_t codePage, char* out, std::size_t capacity,
                  std::size_t& length);

// Whether a character of the code page may take two bytes (Chinese, Japanese, Korean).
bool IsDoubleByteCodePage(std::uint32_t codePage);

// A text a disk or the host gave (a hint, a serial, a mount point), made safe to print on a
// terminal on one line: control characters (C0, DEL, C1, line and paragraph separators,
// direction overrides) and bytes that are not UTF-8 become escapes (\n, \t, \r, \x1b,
// \u202e), a backslash is doubled, and with `bQuoted` a double quote becomes \".
std::string Printable(std::string_view text, bool bQuoted = false);

} // namespace frontend
