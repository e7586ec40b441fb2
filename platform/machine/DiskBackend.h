// What answers the commands for a FlashDisk's units: the controller model of a simulated
// disk (ControllerBackend), or a real disk of the host, from which the machine also takes
// the volume folders. The machine tells it when the program flushes a volume or asks the
// shell to re-read a drive.
#pragma once

#include "platform/machine/Scsi.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace machine {

// What the disk's controller last said about its lock, read from the status answers that
// went by; nothing is asked for the sake of it.
struct ReportedLock {
    std::uint8_t statusByte = 0;
    int failedAttempts = 0;
};

// What a backend keeps for a handle the program holds on a unit, let go with the handle.
class UnitHold {
public:
    virtual ~UnitHold() = default;
};

class DiskBackend {
public:
    virtual ~DiskBackend() = default;

    // The program opened a handle on a unit: what the backend opens to carry the unit's
    // commands may stay open until the handle is closed, so that the commands of one
    // handle share it. Null when nothing is kept.
    virtual std::unique_ptr<UnitHold> HoldUnit(int unit) = 0;

    // Carries one command to a unit. `timeoutSeconds` is the carrier's own limit (0: a
    // default of the backend's).
    virtual ScsiResult Execute(int unit, std::span<const std::uint8_t> cdb, DataDirection direction,
                               std::span<std::uint8_t> data, std::uint32_t timeoutSeconds) = 0;
    // The host folder where the unit's file system is, or an empty path when it has none
    // (no medium, not mounted).
    virtual std::filesystem::path VolumeFolder(int unit) const = 0;
    // The program flushed the unit's volume or asked the shell to re-read it: the file
    // system is synced and the disk's partitions are read again.
    virtual void SyncVolume(int unit) = 0;
    // The program flushed the unit's device itself, as it does before the protected area
    // closes: what is cached goes to the disk and the file system of the area is let go
    // where the host allows. False when it is in use: then the next command that sends
    // data to the disk (the closing one) is held back, so nothing written there is lost.
    virtual bool FlushUnit(int unit) = 0;
    virtual std::optional<ReportedLock> LastReported() const = 0;
    // One line about what keeps the disk from being used (a node the user may not open),
    // empty when nothing does.
    virtual std::string Problem() const = 0;
    // A command the disk did not answer has taken the carrier's timeout already (a real disk
    // is waited for); false when the silence comes at once and the carrier counts the time.
    virtual bool WaitsOutTimeouts() const { return true; }
};

} // namespace machine
