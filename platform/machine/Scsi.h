// The SCSI command model shared by the controller and the carriers that bring it commands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace machine {

enum class DataDirection { None, In, Out };

namespace scsi {
constexpr std::uint8_t kStatusGood = 0x00;
constexpr std::uint8_t kStatusCheckCondition = 0x02;

constexpr std::uint8_t kSenseNoSense = 0x0;
constexpr std::uint8_t kSenseNotReady = 0x2;
constexpr std::uint8_t kSenseHardwareError = 0x4;
constexpr std::uint8_t kSenseIllegalRequest = 0x5;
constexpr std::uint8_t kSenseUnitAttention = 0x6;
constexpr std::uint8_t kSenseDataProtect = 0x7;

constexpr std::uint8_t kAscInternalTargetFailure = 0x44;

constexpr std::uint8_t kOpTestUnitReady = 0x00;
constexpr std::uint8_t kOpInquiry = 0x12;
constexpr std::uint8_t kOpReadCapacity = 0x25;

// Sense data. Fixed format: response code, key at byte 2, the additional length at byte 7
// (what follows it: 10 for the 18 bytes), codes at 12 and 13. Descriptor format: response
// code, then key and codes at bytes 1 to 3.
constexpr std::size_t kFixedSenseSize = 18;
constexpr std::size_t kFixedSenseHeaderSize = 8;
constexpr std::uint8_t kResponseCodeMask = 0x7F;
constexpr std::uint8_t kFixedCurrent = 0x70;
constexpr std::uint8_t kFixedDeferred = 0x71;
constexpr std::uint8_t kDescriptorCurrent = 0x72;
constexpr std::uint8_t kDescriptorDeferred = 0x73;
constexpr std::size_t kFixedKeyByte = 2;
constexpr std::size_t kFixedAdditionalLengthByte = 7;
constexpr std::size_t kFixedAscByte = 12;
constexpr std::size_t kFixedAscqByte = 13;
constexpr std::size_t kDescriptorKeyByte = 1;
constexpr std::size_t kDescriptorAscByte = 2;
constexpr std::size_t kDescriptorAscqByte = 3;
constexpr std::uint8_t kSenseKeyMask = 0x0F;
} // namespace scsi

struct SenseData {
    std::uint8_t key = scsi::kSenseNoSense;
    std::uint8_t asc = 0;
    std::uint8_t ascq = 0;
};

using FixedSense = std::array<std::uint8_t, scsi::kFixedSenseSize>;

// The sense data every device of this machine reports: fixed format, current error.
FixedSense BuildFixedSense(const SenseData& sense);
// Writes as much of the fixed-format sense as `buffer` holds; returns the bytes written.
std::size_t WriteFixedSense(std::span<std::uint8_t> buffer, const SenseData& sense);
// Reads the key and codes of sense data in either format; no sense when the bytes are too
// few for their format or the response code is none of the four.
SenseData ParseSense(std::span<const std::uint8_t> bytes);

struct ScsiResult {
    std::uint8_t status = scsi::kStatusGood;
    SenseData sense;
    // False when the device never answered: the carrier reports its own timeout.
    bool answered = true;
    // False when the command was never sent: the host refused to open the disk's node, or
    // the disk may not be sent this command.
    bool sent = true;

    bool Good() const { return sent && answered && status == scsi::kStatusGood; }
    static ScsiResult Ok() { return {}; }
    static ScsiResult Check(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0) {
        return {scsi::kStatusCheckCondition, {key, asc, ascq}, true};
    }
    static ScsiResult NoAnswer() { return {scsi::kStatusGood, {}, false}; }
    static ScsiResult NotSent() { return {scsi::kStatusGood, {}, false, false}; }
    // The device failed the command for reasons of its own (an injected fault).
    static ScsiResult DeviceFailure() {
        return Check(scsi::kSenseHardwareError, scsi::kAscInternalTargetFailure);
    }
};

} // namespace machine
