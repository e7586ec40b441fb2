// The ASPI bus walk's test of INQUIRY answers: any 36 bytes and any match texts. Folding
// makes the test blind to the case of ASCII letters in the answer, and bytes past the
// 36th are never looked at.
#include "disk/DiscoveryText.h"
#include "disk/DiskTable.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kAnswerLength = 36;

// The input: 36 answer bytes, then the model and revision texts separated by a zero byte.
struct Input {
    BYTE answer[kAnswerLength + 1] = {};
    std::string model = kAspiModelText;
    std::string revision = "8.07";
};

Input Split(const std::uint8_t* data, std::size_t size) {
    Input in;
    std::memcpy(in.answer, data, std::min(size, kAnswerLength));
    if (size > kAnswerLength) {
        std::string rest(reinterpret_cast<const char*>(data) + kAnswerLength, size - kAnswerLength);
        const std::size_t zero = rest.find('\0');
        in.model = rest.substr(0, zero);
        in.revision = zero == std::string::npos ? "" : rest.substr(zero + 1);
        in.revision.resize(std::min(in.revision.size(), in.revision.find('\0')));
    }
    return in;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in = Split(data, size);
    const bool matches = InquiryAnswerMatches(in.answer, in.model.c_str(), in.revision.c_str());

    BYTE flipped[kAnswerLength + 1] = {};
    for (std::size_t i = 0; i < kAnswerLength; ++i) {
        const BYTE b = in.answer[i];
        flipped[i] = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ? b ^ 0x20 : b;
    }
    flipped[kAnswerLength] = 0xFF; // past the answer: must not matter
    FUZZ_REQUIRE(InquiryAnswerMatches(flipped, in.model.c_str(), in.revision.c_str()) == matches);

    // Texts with an upper-case letter can never match the folded answer.
    const auto hasUpper = [](const std::string& s) {
        return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    };
    FUZZ_REQUIRE(!(matches && (hasUpper(in.model) || hasUpper(in.revision))));
    return 0;
}
