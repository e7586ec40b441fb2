// The storage stack of the NT family: SCSI pass-through requests on unit handles.
#include "platform/machine/Machine.h"
#include "platform/win32/bytes.h"
#include "platform/win32/kernel.h"
#include "platform/win32/ntddscsi.h"

#include <algorithm>
#include <cstring>

namespace {

// Fixed-format sense data, as much as the request has room for.
void WriteSense(std::uint8_t* request, DWORD requestSize, const machine::SenseData& sense) {
    const std::uint8_t length = request[sptd::kSenseInfoLength];
    const std::uint32_t offset = win32::GetLe32(request + sptd::kSenseInfoOffset);
    // The offset is tested before the subtraction below, which would wrap if it lay past the end.
    // With a request of 80 bytes, a length of 24 and an offset of 70, only 10 bytes are offered.
    if (length == 0 || offset >= requestSize) {
        return;
    }
    const std::size_t room = std::min<std::size_t>(length, requestSize - offset);
    machine::WriteFixedSense(std::span<std::uint8_t>(request + offset, room), sense);
}

// TRUE means the disk answered, not that the command succeeded: a bad status still returns TRUE,
// and the caller reads the status byte and the sense data in the request. FALSE is kept for
// requests that were malformed, held back or left unanswered.
BOOL PassThrough(machine::Machine& m, machine::DeviceObject& device, std::uint8_t* request,
                 DWORD requestSize) {
    const std::uint8_t cdbLength = request[sptd::kCdbLength];
    const std::uint32_t length = win32::GetLe32(request + sptd::kDataTransferLength);
    // The request is over once it is here, whatever becomes of it: its buffer name goes.
    const std::uint32_t token = win32::GetLe32(request + sptd::kDataBuffer);
    auto* buffer = static_cast<std::uint8_t*>(m.Tokens().Resolve(token));
    // Released ahead of the checks, so that a rejected request gives up its token too; the local
    // pointer still serves the transfer.
    m.Tokens().Release(token);
    if (win32::GetLe16(request + sptd::kLength) != sptd::kSize || cdbLength == 0 ||
        cdbLength > sptd::kCdbSize || (length > 0 && buffer == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto direction =
        request[sptd::kDataIn] == SCSI_IOCTL_DATA_OUT  ? machine::DataDirection::Out
        : request[sptd::kDataIn] == SCSI_IOCTL_DATA_IN ? machine::DataDirection::In
                                                       : machine::DataDirection::None;
    // A null buffer gets this far only with a length of 0, which makes an empty span.
    auto result = m.ExecuteScsi(device.Disk(), device.Unit(),
                                std::span<const std::uint8_t>(request + sptd::kCdb, cdbLength),
                                direction, std::span<std::uint8_t>(buffer, length),
                                win32::GetLe32(request + sptd::kTimeOutValue));
    if (!result.sent) {
        // The host would not let the command go to the disk.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!result.answered && !device.Disk().IsPlugged()) {
        // Pulled out during the command: the port driver fails it at once.
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    if (!result.answered) {
        // The port driver gives up after the request's own timeout.
        if (!device.Disk().Target().WaitsOutTimeouts()) {
            // The timeout is in seconds and the clock in milliseconds, so 10 becomes 10000;
            // widening before the multiplication keeps large timeouts from overflowing.
            m.GetClock().Advance(
                static_cast<std::uint64_t>(win32::GetLe32(request + sptd::kTimeOutValue)) * 1000);
        }
        SetLastError(ERROR_SEM_TIMEOUT);
        return FALSE;
    }
    request[sptd::kScsiStatus] = result.status;
    if (!result.Good()) {
        WriteSense(request, requestSize, result.sense);
    }
    return TRUE;
}

} // namespace

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned, LPOVERLAPPED) {
    auto& m = machine::Current();
    auto handle = static_cast<machine::KernelObjects::Handle>(HandleToLong(device));
    // Two lookups tell two errors apart: a handle that is no device at all, and a device object
    // that is no longer live.
    if (m.Objects().GetAs<machine::DeviceObject>(handle) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* unit = m.LiveDevice(handle);
    if (unit == nullptr) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    if (ioControlCode != IOCTL_SCSI_PASS_THROUGH_DIRECT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (inBuffer == nullptr || outBuffer == nullptr || inBufferSize < sptd::kSize ||
        outBufferSize < sptd::kSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Observed before PassThrough releases the token and writes status and sense into the request.
    m.ObserveRequest("sptd", std::span<const std::uint8_t>(
                                 static_cast<const std::uint8_t*>(inBuffer), inBufferSize));
    // PassThrough works in place on the output buffer, so the request is moved there first. The
    // buffers may overlap, hence memmove, and both were found to hold at least kSize bytes.
    if (outBuffer != inBuffer) {
        std::memmove(outBuffer, inBuffer, std::min(inBufferSize, outBufferSize));
    }
    BOOL ok = PassThrough(m, *unit, static_cast<std::uint8_t*>(outBuffer), outBufferSize);
    // The count is written only on success and covers the fixed request, not sense data stored
    // behind it.
    if (ok && bytesReturned != nullptr) {
        *bytesReturned = sptd::kSize;
    }
    return ok;
}
