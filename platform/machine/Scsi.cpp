/*
 * Builds fixed-format sense data from a key and two codes, and reads either format back into them.
 * WriteFixedSense cuts the built block to the caller's buffer, while ParseSense yields usable
 * values only when the code bytes arrived too.
 */
#include "platform/machine/Scsi.h"

#include <algorithm>

namespace machine {

FixedSense BuildFixedSense(const SenseData& sense) {
    FixedSense fixed{};
    fixed[0] = scsi::kFixedCurrent;
    fixed[scsi::kFixedKeyByte] = sense.key;
    fixed[scsi::kFixedAdditionalLengthByte] =
        static_cast<std::uint8_t>(scsi::kFixedSenseSize - scsi::kFixedSenseHeaderSize);
    fixed[scsi::kFixedAscByte] = sense.asc;
    fixed[scsi::kFixedAscqByte] = sense.ascq;
    return fixed;
}

std::size_t WriteFixedSense(std::span<std::uint8_t> buffer, const SenseData& sense) {
    const FixedSense fixed = BuildFixedSense(sense);
    // A 4-byte buffer gets bytes 0 to 3: the key, but neither code.
    const std::size_t room = std::min(buffer.size(), fixed.size());
    std::copy_n(fixed.begin(), room, buffer.begin());
    return room;
}

SenseData ParseSense(std::span<const std::uint8_t> bytes) {
    SenseData sense;
    if (bytes.empty()) {
        return sense;
    }
    // The mask drops the top bit, so 0xF0 is taken as 0x70.
    const std::uint8_t code = bytes[0] & scsi::kResponseCodeMask;
    // Fixed sense needs at least 14 bytes; with 13, even the key is left unread.
    if ((code == scsi::kFixedCurrent || code == scsi::kFixedDeferred) &&
        bytes.size() > scsi::kFixedAscqByte) {
        sense.key = bytes[scsi::kFixedKeyByte] & scsi::kSenseKeyMask;
        sense.asc = bytes[scsi::kFixedAscByte];
        sense.ascq = bytes[scsi::kFixedAscqByte];
    } else if ((code == scsi::kDescriptorCurrent || code == scsi::kDescriptorDeferred) &&
               bytes.size() > scsi::kDescriptorAscqByte) {
        sense.key = bytes[scsi::kDescriptorKeyByte] & scsi::kSenseKeyMask;
        sense.asc = bytes[scsi::kDescriptorAscByte];
        sense.ascq = bytes[scsi::kDescriptorAscqByte];
    }
    return sense;
}

} // namespace machine
