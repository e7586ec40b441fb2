#include "platform/machine/ControllerBackend.h"

namespace machine {

ScsiResult ControllerBackend::Execute(int unit, std::span<const std::uint8_t> cdb,
                                      DataDirection direction, std::span<std::uint8_t> data,
                                      std::uint32_t) {
    return m_controller.Execute(unit, cdb, direction, data);
}

std::filesystem::path ControllerBackend::VolumeFolder(int) const {
    return {};
}

void ControllerBackend::SyncVolume(int) {
}

bool ControllerBackend::FlushUnit(int) {
    return true;
}

// The model's state is read from the model itself, never from answers that went by.
std::optional<ReportedLock> ControllerBackend::LastReported() const {
    return std::nullopt;
}

std::string ControllerBackend::Problem() const {
    return {};
}

} // namespace machine
