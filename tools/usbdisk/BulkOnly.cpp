/*
 * Converts between the raw bytes of the Bulk-Only Transport and the values the disk works with.
 * One function checks and unpacks a command wrapper from the host, the other packs the status that
 * closes the command. Both keep no state; the caller carries the tag from one to the other.
 */
#include "tools/usbdisk/BulkOnly.h"

#include "platform/machine/ByteOrder.h"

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

} // namespace

std::optional<CommandBlock> ParseCommandBlock(std::span<const std::uint8_t> bytes) {
    // The size is tested first, which makes every fixed offset below readable.
    if (bytes.size() != kCbwSize ||
        machine::GetLe32(bytes.data() + kCbwSignatureOffset) != kCbwSignature) {
        return std::nullopt;
    }
    // The five bits kept can say up to 31, so the upper bound still needs its own check. At the
    // limit of 16 the command ends at 15 + 16 = 31, exactly the wrapper's size.
    const std::size_t cdbLength = bytes[kCbwCdbLengthOffset] & kCbwCdbLengthMask;
    if (cdbLength == 0 || cdbLength > kMaxCdbSize) {
        return std::nullopt;
    }
    CommandBlock block;
    block.tag = machine::GetLe32(bytes.data() + kCbwTagOffset);
    block.dataLength = machine::GetLe32(bytes.data() + kCbwLengthOffset);
    block.bDataIn = (bytes[kCbwFlagsOffset] & kCbwFlagDataIn) != 0;
    block.lun = bytes[kCbwLunOffset] & kCbwLunMask;
    // Only the announced bytes are copied; padding after them is dropped.
    block.cdb.assign(bytes.begin() + kCbwCdbOffset, bytes.begin() + kCbwCdbOffset + cdbLength);
    return block;
}

std::array<std::uint8_t, kCswSize> BuildStatus(std::uint32_t tag, std::uint32_t residue,
                                               CswStatus status) {
    std::array<std::uint8_t, kCswSize> csw{};
    machine::PutLe32(csw.data() + kCswSignatureOffset, kCswSignature);
    machine::PutLe32(csw.data() + kCswTagOffset, tag);
    machine::PutLe32(csw.data() + kCswResidueOffset, residue);
    csw[kCswStatusOffset] = static_cast<std::uint8_t>(status);
    return csw;
}

} // namespace usbdisk
