/*
 * Compares and converts text byte by byte with the C library's case functions, which fold only
 * ASCII letters in the "C" locale. The casts matter: a negative char is not a valid argument.
 */
#include "platform/machine/AsciiText.h"

#include <algorithm>
#include <cctype>

namespace machine {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Sizes go first, since std::equal gets no end for b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace machine
