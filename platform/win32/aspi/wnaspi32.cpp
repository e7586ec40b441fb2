// The ASPI manager of the 9x family: the bus of USB storage adapters and the execution of
// SCSI requests, which complete later and signal the request's event.
#include "platform/win32/wnaspi32.h"
#include "platform/win32/aspi/aspimanager.h"

#include "platform/machine/Machine.h"
#include "platform/win32/bytes.h"
#include "platform/win32/kernel.h"

#include <algorithm>
#include <cstring>

namespace {

// How long the bus takes for a command, and how long the manager waits for a device that
// does not answer before it completes the request with an error.
constexpr std::uint64_t kCommandLatencyMs = 2;
constexpr std::uint64_t kNoAnswerTimeoutMs = 10000;
// Complete writes this into the request's host adapter status when the device gives no answer, and
// ExecuteScsiCommand looks for the same value to tell a silent device from one that answered with
// an error.
constexpr std::uint8_t kHaStatTimeout = 0x09;

// The field is filled with blanks and gets no terminating zero: "ASPI for WIN32" has 14
// characters, so a 16-byte field ends in two blanks. Text longer than the field is cut.
void PutText(std::uint8_t* dest, std::size_t size, const char* text) {
    std::memset(dest, ' ', size);
    std::memcpy(dest, text, std::min(size, std::strlen(text)));
}

DWORD HostAdapterInquiry(machine::Machine& m, std::uint8_t* block) {
    const int adapter = block[srb::kHaId];
    // Adapters are numbered from 0, so with one adapter only id 0 passes.
    if (adapter >= m.Aspi().AdapterCount()) {
        block[srb::kStatus] = SS_INVALID_HA;
        return SS_INVALID_HA;
    }
    block[srb_ha::kHaCount] = static_cast<std::uint8_t>(m.Aspi().AdapterCount());
    PutText(block + srb_ha::kManagerId, 16, "ASPI for WIN32");
    PutText(block + srb_ha::kIdentifier, 16, "USB Storage");
    block[srb_ha::kMaxTargets] = machine::AspiBus::kTargetsPerAdapter;
    block[srb::kStatus] = SS_COMP;
    return SS_COMP;
}

DWORD DeviceType(machine::Machine& m, std::uint8_t* block) {
    const auto* disk = m.Aspi().DiskAt(block[srb::kHaId], block[srb_gdev::kTarget]);
    // A missing disk and a unit number past the disk's last unit get the same answer; a disk with
    // two units accepts LUN 0 and 1.
    if (disk == nullptr || block[srb_gdev::kLun] >= disk->UnitCount()) {
        block[srb::kStatus] = SS_NO_DEVICE;
        return SS_NO_DEVICE;
    }
    block[srb_gdev::kDeviceType] = 0; // direct-access device
    block[srb::kStatus] = SS_COMP;
    return SS_COMP;
}

// Fixed-format sense data, as much as the request asks for and its area holds.
void WriteSense(std::uint8_t* block, const machine::SenseData& sense) {
    // The smaller of the two lengths wins, so a request that asks for more than the block's sense
    // area never makes the write run past it.
    const std::size_t room =
        std::min<std::size_t>(block[srb_exec::kSenseLen], srb_exec::kSenseAreaSize);
    machine::WriteFixedSense(std::span<std::uint8_t>(block + srb_exec::kSenseArea, room), sense);
}

// Runs the command and writes its outcome; returns the final SRB status.
std::uint8_t Complete(machine::Machine& m, std::uint8_t* block) {
    // The disk is looked up again here, because in the deferred case it may have been unplugged
    // since ExecuteScsiCommand checked it.
    auto* disk = m.Aspi().DiskAt(block[srb::kHaId], block[srb_exec::kTarget]);
    const int lun = block[srb_exec::kLun];
    // The request's buffer field is 32 bits wide, so it carries a token that stands for the real
    // pointer.
    const std::uint32_t token = win32::GetLe32(block + srb_exec::kBufPointer);
    const std::uint32_t length = win32::GetLe32(block + srb_exec::kBufLen);
    auto* buffer = static_cast<std::uint8_t*>(m.Tokens().Resolve(token));
    // Released before the checks below, so their early returns leave no token behind. The pointer
    // already resolved stays in use for the transfer.
    m.Tokens().Release(token);
    if (disk == nullptr || lun >= disk->UnitCount()) {
        return SS_NO_DEVICE;
    }
    const std::uint8_t cdbLength = block[srb_exec::kCdbLen];
    // A null buffer is accepted only with a length of 0, as for commands that move no data.
    if (cdbLength == 0 || cdbLength > srb_exec::kCdbSize || (length > 0 && buffer == nullptr)) {
        return SS_ERR;
    }
    const std::uint8_t flags = block[srb::kFlags];
    // The out flag is tested first, so a request with both direction flags set counts as a write.
    const auto direction = (flags & SRB_DIR_OUT)  ? machine::DataDirection::Out
                           : (flags & SRB_DIR_IN) ? machine::DataDirection::In
                                                  : machine::DataDirection::None;
    auto result = m.ExecuteScsi(
        *disk, lun, std::span<const std::uint8_t>(block + srb_exec::kCdbByte, cdbLength), direction,
        std::span<std::uint8_t>(buffer, length));
    // The plug state separates two kinds of silence: an unplugged disk reports SS_NO_DEVICE, while
    // one still plugged in is treated as hung and gets the timeout status.
    if (!result.answered && !disk->IsPlugged()) {
        return SS_NO_DEVICE; // pulled out during the command
    }
    if (!result.answered) {
        block[srb_exec::kHaStat] = kHaStatTimeout;
        return SS_ERR;
    }
    block[srb_exec::kTargStat] = result.status;
    // The target status is stored for good and bad results alike; sense data is written only for a
    // bad one.
    if (!result.Good()) {
        WriteSense(block, result.sense);
        return SS_ERR;
    }
    return SS_COMP;
}

void SignalPostEvent(const std::uint8_t* block) {
    // The event handle is stored as a 32-bit value and sign-extended back to a full handle. The
    // field counts as an event only when SRB_EVENT_NOTIFY is set.
    HANDLE event = LongToHandle(static_cast<LONG>(win32::GetLe32(block + srb_exec::kPostProc)));
    if ((block[srb::kFlags] & SRB_EVENT_NOTIFY) && event != nullptr) {
        SetEvent(event);
    }
}

DWORD ExecuteScsiCommand(machine::Machine& m, std::uint8_t* block) {
    auto* disk = m.Aspi().DiskAt(block[srb::kHaId], block[srb_exec::kTarget]);
    if (disk == nullptr) {
        block[srb::kStatus] = SS_NO_DEVICE;
        return SS_NO_DEVICE;
    }
    // Set before the command is queued, so a caller that polls the status byte sees the request as
    // pending until the final status replaces it.
    block[srb::kStatus] = SS_PENDING;
    // With this option the event is signalled before the call returns, and a silent device fails
    // at once without the manager's timeout.
    if (m.Options().aspiCompletesAtOnce) {
        block[srb::kStatus] = Complete(m, block);
        SignalPostEvent(block);
        return block[srb::kStatus];
    }
    // A device that will not answer holds the request until the manager's timeout.
    m.Defer(kCommandLatencyMs, [&m, block] {
        std::uint8_t status = Complete(m, block);
        // The status byte stays SS_PENDING through this second wait, so a silent device fails
        // after 2 + 10000 = 10002 ms in all.
        if (status == SS_ERR && block[srb_exec::kHaStat] == kHaStatTimeout) {
            m.Defer(kNoAnswerTimeoutMs, [block] {
                block[srb::kStatus] = SS_ERR;
                SignalPostEvent(block);
            });
            return;
        }
        // The status goes in before the event is set, since a thread woken by the event reads it
        // straight away.
        block[srb::kStatus] = status;
        SignalPostEvent(block);
    });
    return SS_PENDING;
}

} // namespace

DWORD GetASPI32SupportInfo() {
    auto& m = machine::Current();
    const int adapters = m.Aspi().AdapterCount();
    if (adapters == 0) {
        return static_cast<DWORD>(SS_NO_ADAPTERS) << 8;
    }
    // The status sits in the second byte and the adapter count in the lowest one: two adapters
    // give SS_COMP * 256 + 2.
    return (static_cast<DWORD>(SS_COMP) << 8) | static_cast<DWORD>(adapters);
}

DWORD SendASPI32Command(LPVOID request) {
    auto& m = machine::Current();
    auto* block = static_cast<std::uint8_t*>(request);
    if (block == nullptr) {
        return SS_INVALID_CMD;
    }
    // The command byte decides the block's layout and therefore how many bytes the observer is
    // shown. This happens before the command runs, so the observer sees the request as the caller
    // filled it.
    const std::size_t size = block[srb::kCmd] == SC_HA_INQUIRY     ? srb_ha::kSize
                             : block[srb::kCmd] == SC_GET_DEV_TYPE ? srb_gdev::kSize
                                                                   : srb_exec::kSize;
    m.ObserveRequest("aspi", std::span<const std::uint8_t>(block, size));
    switch (block[srb::kCmd]) {
    case SC_HA_INQUIRY:
        return HostAdapterInquiry(m, block);
    case SC_GET_DEV_TYPE:
        return DeviceType(m, block);
    case SC_EXEC_SCSI_CMD:
        return ExecuteScsiCommand(m, block);
    default:
        block[srb::kStatus] = SS_INVALID_CMD;
        return SS_INVALID_CMD;
    }
}
