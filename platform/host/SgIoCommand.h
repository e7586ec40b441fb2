// One SCSI command over SG_IO: the request built from the command, and what came back
// mapped once into the machine's result (status, sense, no answer, not sent).
#pragma once

#include "platform/host/HostKernel.h"
#include "platform/machine/Scsi.h"

#include <cstdint>
#include <span>

namespace host {

// The limit a command gets when its carrier gave none.
inline constexpr std::uint32_t kDefaultTimeoutSeconds = 20;
inline constexpr std::size_t kSenseBufferSize = 32;

// The SG_IO request for a command; `sense` receives the sense data.
sg_io_hdr_t BuildSgIoRequest(std::span<const std::uint8_t> cdb, machine::DataDirection direction,
                             std::span<std::uint8_t> data, std::uint32_t timeoutSeconds,
                             std::span<std::uint8_t, kSenseBufferSize> sense);

// What the call (0 or -errno) and the answered request mean.
machine::ScsiResult MapSgIoResult(int callResult, const sg_io_hdr_t& answered);

// Sends a command on an opened node.
machine::ScsiResult SendScsi(const HostKernel& kernel, int fd, std::span<const std::uint8_t> cdb,
                             machine::DataDirection direction, std::span<std::uint8_t> data,
                             std::uint32_t timeoutSeconds);

} // namespace host
