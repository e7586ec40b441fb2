#include "tools/usbdisk/BulkOnly.h"

namespace usbdisk {

namespace {

// Command block wrapper.
constexpr std::uint32_t kCbwSignature = 0x43425355; // "USBC"
constexpr std::size_t kCbwSignatureOffset = 0;
constexpr std::size_t kCbwTagOffset = 4;
constexpr std::size_t kCbwLengthOffset = 8;
constexpr std::size_t kCbwFlagsOffset = 12;
constexpr std::size_t kCbwLunOffset = 13;
constexpr std::size_t kCbwCdbLengthOffset = 14;
constexpr std::size_t kCbwCdbOffset = 15;
constexpr std::uint8_t kCbwFlagDataIn = 0x80;
constexpr std::uint8_t kCbwLunMask = 0x0F;
constexpr std::uint8_t kCbwCdbLengthMask = 0x1F;

// Command status wrapper.
constexpr std::uint32_t kCswSignature = 0x53425355; // "USBS"
constexpr std::size_t kCswSignatureOffset = 0;
constexpr std::size_t kCswTagOffset = 4;
constexpr std::size_t kCswResidueOffset = 8;
constexpr std::size_t kCswStatusOffset = 12;

std::uint32_t GetLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

void PutLe32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::optional<CommandBlock> ParseCommandBlock(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kCbwSize || GetLe32(bytes, kCbwSignatureOffset) != kCbwSignature) {
        return std::nullopt;
    }
    const std::size_t cdbLength = bytes[kCbwCdbLengthOffset] & kCbwCdbLengthMask;
    if (cdbLength == 0 || cdbLength > kMaxCdbSize) {
        return std::nullopt;
    }
    CommandBlock block;
    block.tag = GetLe32(bytes, kCbwTagOffset);
    block.dataLength = GetLe32(bytes, kCbwLengthOffset);
    block.bDataIn = (bytes[kCbwFlagsOffset] & kCbwFlagDataIn) != 0;
    block.lun = bytes[kCbwLunOffset] & kCbwLunMask;
    block.cdb.assign(bytes.begin() + kCbwCdbOffset, bytes.begin() + kCbwCdbOffset + cdbLength);
    return block;
}

std::array<std::uint8_t, kCswSize> BuildStatus(std::uint32_t tag, std::uint32_t residue,
                                               CswStatus status) {
    std::array<std::uint8_t, kCswSize> csw{};
    PutLe32(csw, kCswSignatureOffset, kCswSignature);
    PutLe32(csw, kCswTagOffset, tag);
    PutLe32(csw, kCswResidueOffset, residue);
    csw[kCswStatusOffset] = static_cast<std::uint8_t>(status);
    return csw;
}

} // namespace usbdisk
