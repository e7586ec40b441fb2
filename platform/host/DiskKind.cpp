/*
 * Decides from a disk's identifying texts whether it is of the served kind; the model and revision
 * marks must both occur, at any position.
 */
#include "platform/host/DiskKind.h"

#include "platform/machine/AsciiText.h"

namespace host {

bool IdentifiersMatchKind(const std::string& model, const std::string& revision) {
    // The revision is searched as it stands, since its mark has no letters to fold.
    return machine::ToLowerAscii(model).find(kKindModelText) != std::string::npos &&
           revision.find(kKindRevisionText) != std::string::npos;
}

bool InquiryMatchesKind(std::span<const std::uint8_t> answer) {
    using namespace machine::controller;
    // The size test comes first and keeps the indexing in range.
    if (answer.size() < kInquirySize ||
        (answer[kInquiryPeripheralByte] & kPeripheralTypeMask) != kDirectAccessDevice) {
        return false;
    }
    std::string text;
    for (std::size_t i = 0; i < kInquirySize; ++i) {
        text += answer[i] == 0 ? '$' : static_cast<char>(answer[i]);
    }
    text = machine::ToLowerAscii(text);
    return text.find(kKindModelText) != std::string::npos &&
           text.find(kKindRevisionText) != std::string::npos;
}

} // namespace host
