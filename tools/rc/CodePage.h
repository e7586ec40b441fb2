// Text of a language's resources: UTF-8 in the script, bytes of the language's ANSI code
// page in the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rc {

// 1252 for English and neutral, 950 for Traditional Chinese, 936 for Simplified Chinese;
// nullopt for a language the program has no code page for.
std::optional<unsigned> CodePageOf(std::uint16_t langId);

// Converts UTF-8 text to the code page; nullopt with `error` naming the character that
// the code page cannot hold, or the bad UTF-8.
std::optional<std::string> ToCodePage(std::string_view utf8, unsigned codePage, std::string& error);

} // namespace rc
