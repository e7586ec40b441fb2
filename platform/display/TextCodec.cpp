#include "platform/display/TextCodec.h"

#include <cerrno>
#include <iconv.h>

#include <vector>

namespace display {

namespace {

std::string CodePageName(std::uint32_t codePage) {
    return "CP" + std::to_string(codePage);
}

// Converts with iconv; a sequence the target cannot hold becomes '?' and the rest goes on.
std::string Convert(std::string_view text, const std::string& from, const std::string& to) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string(text);
    }
    std::string out;
    std::vector<char> buffer(text.size() * 4 + 16);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* dest = buffer.data();
        std::size_t destLeft = buffer.size();
        std::size_t rc = iconv(cd, &in, &inLeft, &dest, &destLeft);
        out.append(buffer.data(), static_cast<std::size_t>(dest - buffer.data()));
        if (rc == static_cast<std::size_t>(-1) && inLeft > 0 && errno != E2BIG) {
            out += '?';
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string ToUtf8(std::string_view bytes, std::uint32_t codePage) {
    return Convert(bytes, CodePageName(codePage), "UTF-8");
}

std::string FromUtf8(std::string_view utf8, std::uint32_t codePage) {
    return Convert(utf8, "UTF-8", CodePageName(codePage));
}

} // namespace display
