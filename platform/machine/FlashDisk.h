// A USB flash disk of the supported kind as the PC sees it: its controller, its logical
// units with their drive letters, and whether it is plugged in.
#pragma once

#include "platform/machine/ControllerBackend.h"
#include "platform/machine/DiskBackend.h"
#include "platform/machine/FlashController.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace machine {

struct DiskDescription {
    std::string name; // the scenario's name for the disk
    FlashController::Settings settings;
    FlashController::Secrets secrets;
    // Upper-case drive letter of unit 0, then unit 1; 0 where none.
    std::array<char, 2> letters{'E', 'F'};
    bool hasFriendlyName = true;
    // NT: the setup library cannot read the detail (the path) of the disk's interfaces.
    bool interfaceDetailReadable = true;
    // The device node a Linux host would give the disk (/dev/sdb); empty when none. Only
    // the command line shows and takes it.
    std::string node;
    // A real disk of the host: its commands and volumes are the backend's, and the
    // controller model only holds the identification the system names it by.
    std::shared_ptr<DiskBackend> backend;
};

class FlashDisk {
public:
    explicit FlashDisk(DiskDescription description);
    // The backend of a simulated disk refers to the disk's own controller.
    FlashDisk(const FlashDisk&) = delete;
    FlashDisk& operator=(const FlashDisk&) = delete;

    const std::string& Name() const { return m_description.name; }
    const std::string& Serial() const { return m_description.settings.serial; }
    int UnitCount() const { return m_description.settings.unitCount; }
    char Letter(int unit) const { return m_description.letters.at(static_cast<std::size_t>(unit)); }
    const DiskDescription& Description() const { return m_description; }

    // The real disk behind the entry; null for a simulated disk.
    DiskBackend* Backend() const { return m_description.backend.get(); }
    // What answers the disk's commands: the real disk, else the controller model.
    DiskBackend& Target() const { return *m_pTarget; }
    FlashController& Controller() { return m_controller; }
    const FlashController& Controller() const { return m_controller; }

    bool IsPlugged() const { return m_bPlugged; }
    // Every plug-in starts a new generation; handles opened in an older one are stale.
    std::uint32_t Generation() const { return m_generation; }
    void Plug();
    void Unplug();

    // The identification fields the disk's INQUIRY answer carries.
    InquiryIdentity Identity() const;

    // The names the system gave the disk when it was last plugged in: the last part of its
    // USB device's instance identifier, and the start of its unit identifiers. Both are the
    // serial unless another plugged disk held it already; then the system made them.
    struct SystemNames {
        std::string usbInstance;
        std::string unitIdBase;
    };
    const SystemNames& Names() const { return m_names; }
    void SetNames(SystemNames names) { m_names = std::move(names); }

    // The unit identifier: the start of the unit identifiers, "&", unit digit.
    std::string UnitId(int unit) const;
    // NT disk device instance identifier of a unit, in upper case.
    std::string InstanceId(int unit) const;
    // NT disk device interface path of a unit, lower case as Windows gives it.
    std::string InterfacePath(int unit) const;

private:
    DiskDescription m_description;
    FlashController m_controller;
    ControllerBackend m_model{m_controller};
    DiskBackend* m_pTarget;
    bool m_bPlugged = false;
    std::uint32_t m_generation = 0;
    SystemNames m_names;
};

// The disk device interface class, as it appears in interface paths.
inline constexpr const char* kDiskInterfaceClassText = "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";

} // namespace machine
