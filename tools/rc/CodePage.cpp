/*
 * Picks the code page for a resource's language and turns UTF-8 text into that page's bytes with
 * iconv. ToCodePage opens a Converter for one call, feeds the text through it and enlarges the
 * output whenever it runs out. When iconv refuses the input, DecodeOne reads the sequence it
 * stopped at, so the error can name the character.
 */
#include "tools/rc/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace rc {

namespace {

// A language id holds the primary language in its low 10 bits: 1028 and 2052 are both language 4,
// with sublanguages 1 and 2, so CodePageOf has to compare the whole value.
constexpr std::uint16_t kLangNeutral = 0;
constexpr std::uint16_t kLangEnglishUs = 1033;
constexpr std::uint16_t kLangChineseTraditional = 1028;
constexpr std::uint16_t kLangChineseSimplified = 2052;

// Owns one iconv descriptor, so each return from ToCodePage closes it. Copying is deleted because
// two owners would close the same descriptor twice.
class Converter {
public:
    explicit Converter(unsigned codePage) {
        std::string name = "CP" + std::to_string(codePage);
        m_cd = iconv_open(name.c_str(), "UTF-8");
    }
    ~Converter() {
        if (Ok()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as -1 cast to iconv_t, not as null.
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// The code point that starts at `text`, for the message; nullopt when it is not UTF-8.
std::optional<std::uint32_t> DecodeOne(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    auto b0 = static_cast<unsigned char>(text[0]);
    std::size_t length = b0 < 0x80           ? 1
                         : (b0 >> 5) == 0x6  ? 2
                         : (b0 >> 4) == 0xE  ? 3
                         : (b0 >> 3) == 0x1E ? 4
                                             : 0;
    if (length == 0 || text.size() < length) {
        return std::nullopt;
    }
    // The mask keeps the lead byte's payload bits. E2 82 AC has length 3 and mask 0x0F: 2, then
    // 0x82, then 0x20AC.
    std::uint32_t cp = length == 1 ? b0 : b0 & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    return cp;
}

} // namespace

std::optional<unsigned> CodePageOf(std::uint16_t langId) {
    switch (langId) {
    case kLangNeutral:
    case kLangEnglishUs:
        return 1252;
    case kLangChineseTraditional:
        return 950;
    case kLangChineseSimplified:
        return 936;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> ToCodePage(std::string_view utf8, unsigned codePage,
                                      std::string& error) {
    Converter converter(codePage);
    if (!converter.Ok()) {
        error = "this host cannot convert to code page " + std::to_string(codePage);
        return std::nullopt;
    }
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(converter.Get(), &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            // iconv has advanced all four arguments past what it converted, so the loop resumes
            // there. The resize may move the buffer, hence dst is rebuilt from the count of bytes
            // written.
            std::size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        auto cp = DecodeOne(std::string_view(in, inLeft));
        // EILSEQ on a sequence that decodes means a character the code page lacks; a cut-off or
        // malformed one falls to the other message.
        if (errno == EILSEQ && cp) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(*cp));
            error = std::string("character ") + name + " has no place in code page " +
                    std::to_string(codePage);
        } else {
            error = "text is not valid UTF-8";
        }
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace rc
