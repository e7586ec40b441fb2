// A flash disk as its USB function serves it: the controller model answers the commands,
// and around it what a host's disk driver needs of a drive (the media of the units, read
// and written as image files; the sense of the last failed command; the mode page header).
// The protected unit has a medium only while the protected area is open. Faults are
// injected by rule before anything else sees a command.
#pragma once

#include "platform/machine/FaultRules.h"
#include "platform/machine/FlashController.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace usbdisk {

class DiskDrive {
public:
    struct Answer {
        machine::ScsiResult result;
        std::size_t length = 0; // bytes of data moved
        bool bUnplug = false;   // a fault pulls the disk as the command arrives
    };

    // One image file per unit; a unit's size is its image's. Throws std::runtime_error when
    // an image cannot be opened, std::invalid_argument for a bad count.
    DiskDrive(std::string name, machine::FlashController::Settings settings,
              machine::FlashController::Secrets secrets, const std::vector<std::string>& images,
              machine::FaultRules faults);
    ~DiskDrive();
    DiskDrive(const DiskDrive&) = delete;
    DiskDrive& operator=(const DiskDrive&) = delete;

    int UnitCount() const { return static_cast<int>(m_images.size()); }
    machine::FlashController& Controller() { return m_controller; }
    machine::FaultRules& Faults() { return m_faults; }

    // `data` is the whole transfer the host announced.
    Answer Execute(int lun, std::span<const std::uint8_t> cdb, machine::DataDirection direction,
                   std::span<std::uint8_t> data);

private:
    bool HasMedium(int unit) const;
    Answer RequestSense(int unit, std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data);
    Answer Transfer(int unit, std::span<const std::uint8_t> cdb, bool bWrite,
                    std::span<std::uint8_t> data);
    Answer ModeSense(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data);
    Answer Run(int unit, std::span<const std::uint8_t> cdb, machine::DataDirection direction,
               std::span<std::uint8_t> data);

    std::string m_strName;
    std::vector<int> m_images; // descriptors
    machine::FlashController m_controller;
    machine::FaultRules m_faults;
    std::vector<machine::SenseData> m_sense; // per unit, until REQUEST SENSE reads it
};

} // namespace usbdisk
