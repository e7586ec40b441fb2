/*
 * Converts text between UTF-8 and a numbered ANSI code page through iconv. ToUtf8 and FromUtf8
 * share Convert, which carries on past input it cannot convert, while FromUtf8Into writes straight
 * into the caller's buffer and either delivers the whole text or fails. Each conversion opens and
 * closes its own iconv descriptor, so nothing is kept between calls.
 */
#include "platform/display/TextCodec.h"

#include <algorithm>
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
        // When iconv does not know the code page, the text comes back unconverted.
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
        // E2BIG only means that the buffer is full, and the next pass starts it afresh. Any other
        // error must move the input forward, or the loop would meet the same bytes for ever.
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

bool FromUtf8Into(std::string_view utf8, std::uint32_t codePage, char* out, std::size_t capacity,
                  std::size_t& length) {
    length = 0;
    if (capacity == 0) {
        return false;
    }
    // Zeroing the whole buffer first also supplies the terminator.
    std::fill(out, out + capacity, '\0');
    iconv_t cd = iconv_open(CodePageName(codePage).c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* dest = out;
    std::size_t destLeft = capacity - 1; // room for the terminator
    const std::size_t rc = iconv(cd, &in, &inLeft, &dest, &destLeft);
    iconv_close(cd);
    // iconv counts characters it replaced on its own as irreversible: those fail too.
    if (rc != 0 || inLeft != 0) {
        // A failure midway leaves the first converted characters in `out`, so they are wiped too.
        std::fill(out, out + capacity, '\0');
        return false;
    }
    length = static_cast<std::size_t>(dest - out);
    return true;
}

} // namespace display
