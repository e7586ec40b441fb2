// JSON texts for the command line's --json output: strings quoted and escaped as JSON
// requires, in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frontend {

// `text` as a JSON string. Quotes, backslashes and control characters are escaped; a byte
// that is not part of valid UTF-8 (a name the host or a disk gave in another encoding)
// becomes U+FFFD, so the output is always valid UTF-8.
std::string JsonString(std::string_view text);
// The strings as a JSON array.
std::string JsonArray(const std::vector<std::string>& items);

} // namespace frontend
