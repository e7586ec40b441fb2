// The controller model as the backend of a simulated disk: commands go to the firmware at
// once, whatever the carrier's timeout; it has no file system of its own (the machine's
// drives keep the simulated volumes) and nothing to sync or flush.
#pragma once

#include "platform/machine/DiskBackend.h"
#include "platform/machine/FlashController.h"

namespace machine {

class ControllerBackend : public DiskBackend {
public:
    explicit ControllerBackend(FlashController& controller) : m_controller(controller) {}

    // The model opens nothing to carry a command.
    std::unique_ptr<UnitHold> HoldUnit(int /*unit*/) override { return nullptr; }
    ScsiResult Execute(int unit, std::span<const std::uint8_t> cdb, DataDirection direction,
                       std::span<std::uint8_t> data, std::uint32_t timeoutSeconds) override;
    std::filesystem::path VolumeFolder(int unit) const override;
    void SyncVolume(int unit) override;
    bool FlushUnit(int unit) override;
    std::optional<ReportedLock> LastReported() const override;
    std::string Problem() const override;
    bool WaitsOutTimeouts() const override { return false; }

private:
    FlashController& m_controller;
};

} // namespace machine
