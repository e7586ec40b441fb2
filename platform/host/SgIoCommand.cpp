/*
 * Sends one SCSI command through the SG_IO ioctl and turns the outcome into a machine::ScsiResult.
 * SendScsi runs the whole path: BuildSgIoRequest points a request header at the command, data and
 * sense buffers, the kernel object's SgIo has it filled in, and MapSgIoResult judges the return
 * value together with the header. The header owns none of those buffers, so they must live until
 * the result is mapped.
 */
#include "platform/host/SgIoCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

constexpr unsigned kMsPerSecond = 1000;
// The SCSI status byte's reserved bits.
constexpr std::uint8_t kStatusMask = 0x3E;
// driver_status: the command timed out in the host's driver.
constexpr unsigned kDriverTimeout = 0x06;
// Only the low four bits name the driver's error: 0x26 still counts as the timeout 0x06.
constexpr unsigned kDriverStatusMask = 0x0F;

machine::SenseData ReadSense(const sg_io_hdr_t& answered) {
    const auto* bytes = static_cast<const std::uint8_t*>(answered.sbp);
    // What the driver says it wrote, but never more than the buffer it was given.
    const std::size_t length =
        bytes == nullptr ? 0 : std::min<std::size_t>(answered.sb_len_wr, answered.mx_sb_len);
    return machine::ParseSense(std::span<const std::uint8_t>(bytes, length));
}

} // namespace

sg_io_hdr_t BuildSgIoRequest(std::span<const std::uint8_t> cdb, machine::DataDirection direction,
                             std::span<std::uint8_t> data, std::uint32_t timeoutSeconds,
                             std::span<std::uint8_t, kSenseBufferSize> sense) {
    sg_io_hdr_t request;
    // Whatever is not set below must be zero, such as the flags, and the data pointer and length
    // of a command without data.
    std::memset(&request, 0, sizeof request);
    request.interface_id = 'S';
    // The field is one byte wide, so a command has to stay below 256 bytes.
    request.cmd_len = static_cast<unsigned char>(cdb.size());
    request.cmdp = const_cast<unsigned char*>(cdb.data());
    // A command that moves no bytes moves none, whichever way it was announced.
    if (data.empty() || direction == machine::DataDirection::None) {
        request.dxfer_direction = SG_DXFER_NONE;
    } else {
        request.dxfer_direction =
            direction == machine::DataDirection::Out ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV;
        request.dxfer_len = static_cast<unsigned>(data.size());
        request.dxferp = data.data();
    }
    request.mx_sb_len = static_cast<unsigned char>(sense.size());
    request.sbp = sense.data();
    const std::uint32_t seconds = timeoutSeconds != 0 ? timeoutSeconds : kDefaultTimeoutSeconds;
    // The driver counts in milliseconds: no limit given means 20 seconds, thus 20000. The product
    // fits 32 bits up to 4294967 seconds.
    request.timeout = seconds * kMsPerSecond;
    return request;
}

machine::ScsiResult MapSgIoResult(int callResult, const sg_io_hdr_t& answered) {
    // Has to come before the general test for negative results, which would report a refused
    // command as a disk that did not answer.
    if (callResult == -EPERM || callResult == -EACCES) {
        return machine::ScsiResult::NotSent();
    }
    // The disk went away, or the request never reached it.
    if (callResult < 0 || answered.host_status != 0 ||
        (answered.driver_status & kDriverStatusMask) == kDriverTimeout) {
        return machine::ScsiResult::NoAnswer();
    }
    machine::ScsiResult result;
    result.status = answered.status & kStatusMask;
    // Sense data explains a status other than good, so it is left unread after a success.
    if (result.status != machine::scsi::kStatusGood) {
        result.sense = ReadSense(answered);
    }
    return result;
}

machine::ScsiResult SendScsi(const HostKernel& kernel, int fd, std::span<const std::uint8_t> cdb,
                             machine::DataDirection direction, std::span<std::uint8_t> data,
                             std::uint32_t timeoutSeconds) {
    std::array<std::uint8_t, kSenseBufferSize> sense{};
    sg_io_hdr_t request = BuildSgIoRequest(cdb, direction, data, timeoutSeconds, sense);
    const int called = kernel.SgIo(fd, request);
    return MapSgIoResult(called, request);
}

} // namespace host
