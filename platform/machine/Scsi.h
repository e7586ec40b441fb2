// The SCSI command model shared by the controller and the carriers that bring it commands.
#pragma once

#include <cstdint>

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
constexpr std::uint8_t kOpSetPassword = 0x71;
constexpr std::uint8_t kOpLogin = 0x74;
constexpr std::uint8_t kOpReadStatus = 0x75;
constexpr std::uint8_t kOpReadGeometry = 0x9A;
constexpr std::uint8_t kOpReadSerial = 0x9C;
constexpr std::uint8_t kOpPostLogin = 0xF8;
} // namespace scsi

struct SenseData {
    std::uint8_t key = scsi::kSenseNoSense;
    std::uint8_t asc = 0;
    std::uint8_t ascq = 0;
};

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
