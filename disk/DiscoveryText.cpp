/*
 * Matches the text given for a device against the model, revision and serial looked for. CutUnitId
 * isolates the identifier in an interface path, and IsUnitOfSerial then judges that piece alone.
 * Nothing is kept between calls.
 */
#include "disk/DiscoveryText.h"

#include <cctype>
#include <cstring>

namespace {

constexpr std::size_t kInquiryAnswerLength = 36;
constexpr char kZeroStandIn = '$';
constexpr std::size_t kUnitIdLength = 10;
constexpr char kUnitPartStart = '&';

} // namespace

bool Contains(LPCSTR text, LPCSTR part) {
    return text != nullptr && part != nullptr && std::strstr(text, part) != nullptr;
}

char LowerAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

char UpperAscii(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

void FoldToLower(char* text) {
    for (; *text != '\0'; ++text) {
        *text = LowerAscii(*text);
    }
}

void CopyText(char* dest, std::size_t size, LPCSTR source) {
    if (size == 0) {
        return;
    }
    if (source == nullptr) {
        dest[0] = '\0';
        return;
    }
    std::size_t length = strnlen(source, size - 1);
    std::memcpy(dest, source, length);
    dest[length] = '\0';
}

bool SameStartNoCase(LPCSTR a, LPCSTR b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const char x = LowerAscii(a[i]);
        const char y = LowerAscii(b[i]);
        if (x != y) {
            return false;
        }
        // Both texts ended together, so they agree; going on would read past their terminators.
        if (x == '\0') {
            return true;
        }
    }
    return true;
}

bool InquiryAnswerMatches(const BYTE* answer, LPCSTR model, LPCSTR revision) {
    char text[kInquiryAnswerLength + 1];
    for (std::size_t i = 0; i < kInquiryAnswerLength; ++i) {
        // A zero byte left in place would end the text early and hide the rest from the search.
        // Only the answer is folded, so model and revision must come in lower case.
        text[i] = answer[i] == 0 ? kZeroStandIn : static_cast<char>(answer[i]);
    }
    text[kInquiryAnswerLength] = '\0';
    FoldToLower(text);
    return Contains(text, model) && Contains(text, revision);
}

void CutUnitId(LPCSTR path, LPCSTR revision, char (&id)[kUnitIdSize]) {
    std::memset(id, 0, sizeof id);
    LPCSTR at = std::strstr(path, revision);
    if (at == nullptr) {
        return;
    }
    at += std::strlen(revision);
    if (*at == '\0') {
        return;
    }
    // One separator is skipped: with revision "1.00", a path holding "1.00#abcdefgh&0#" gives
    // "abcdefgh&0".
    CopyText(id, kUnitIdLength + 1, at + 1);
}

bool IsUnitOfSerial(LPCSTR unitId, LPCSTR serial) {
    if (serial == nullptr || serial[0] == '\0') {
        return true;
    }
    const std::size_t length = std::strlen(serial);
    // An equal prefix proves unitId has at least `length` characters, so the index is in bounds.
    // Serial "abcd" fails on "abcdefgh&0", whose next character is 'e'.
    return std::strncmp(unitId, serial, length) == 0 &&
           (unitId[length] == kUnitPartStart || unitId[length] == '\0');
}
