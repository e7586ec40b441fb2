/*
 * Converts text between UTF-8 and a numbered code page, and escapes text for a terminal. ToUtf8
 * and FromUtf8 share Convert, which goes on past what it cannot convert, while FromUtf8Into makes
 * one strict attempt into the caller's buffer. Printable is independent of iconv: it decodes each
 * character itself, then copies it or writes it as an escape.
 */
#include "frontend/common/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

#include <vector>

namespace frontend {

namespace {

std::string CodePageName(std::uint32_t codePage) {
    return "CP" + std::to_string(codePage);
}

// Converts with iconv; a sequence the target cannot hold becomes '?' and the rest goes on.
std::string Convert(std::string_view text, const std::string& from, const std::string& to) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    // When iconv does not know the code page, the bytes come back unconverted rather than lost.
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
        // E2BIG only means that the buffer filled up: its content is already in the result and the
        // next pass takes the rest. Other errors leave the input at the offending byte, so one
        // byte is stepped over; without that the loop would never end. A sequence cut short at the
        // end of the text comes here too.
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
    // The zeros double as the terminator, since the conversion never touches the last byte. With a
    // capacity of 9, at most 8 converted bytes fit, and the length reported at the end leaves the
    // terminator out.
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
        std::fill(out, out + capacity, '\0');
        return false;
    }
    length = static_cast<std::size_t>(dest - out);
    return true;
}

namespace {

void AppendHex(std::string& out, const char* prefix, std::uint32_t value, int digits) {
    static const char kHex[] = "0123456789abcdef";
    out += prefix;
    // Takes the digits from the highest four bits down: 0x1b with 2 digits shifts by 4 and then 0,
    // giving 1 and b.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kHex[(value >> shift) & 0xf];
    }
}

// The length of the well-formed UTF-8 character at the start of `text` and its code point;
// 0 when the bytes there are not one.
std::size_t DecodeUtf8(std::string_view text, std::uint32_t& codePoint) {
    // The text must not be empty, as its first byte is read before the length is checked.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 80 AE starts as 0x2, becomes 0x80 and ends as
        // 0x202e.
        codePoint = (codePoint << 6) | (byte(i) & 0x3fu);
    }
    const bool bSurrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    // The minimum catches overlong forms that the lead byte lets through: E0 80 80 decodes to 0,
    // below 0x800, and is refused.
    return codePoint < minimum || codePoint > 0x10ffff || bSurrogate ? 0 : length;
}

// Characters that move the cursor, end a line or turn the text around on a terminal.
bool IsFormatControl(std::uint32_t codePoint) {
    // Every range here lies below 0x10000, which is why Printable can write these characters with
    // four hex digits.
    return (codePoint >= 0x80 && codePoint <= 0x9f) || codePoint == 0x2028 || codePoint == 0x2029 ||
           (codePoint >= 0x200e && codePoint <= 0x200f) ||
           (codePoint >= 0x202a && codePoint <= 0x202e) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

} // namespace

bool IsDoubleByteCodePage(std::uint32_t codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

std::string Printable(std::string_view text, bool bQuoted) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                // Doubling the backslash keeps escapes unambiguous: a backslash and an n in the
                // text come out as \\n, a real line feed as \n.
                out += "\\\\";
                break;
            case '"':
                out += bQuoted ? "\\\"" : "\"";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    AppendHex(out, "\\x", c, 2);
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text.substr(i), codePoint);
        if (length == 0) {
            // Only this one byte is escaped and decoding starts afresh at the next, so a damaged
            // sequence does not swallow the good character after it.
            AppendHex(out, "\\x", c, 2);
            ++i;
        } else if (IsFormatControl(codePoint)) {
            AppendHex(out, "\\u", codePoint, 4);
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

} // namespace frontend
