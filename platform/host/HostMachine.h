// The machine whose disks are the Linux host's own: Windows 2000 in the language of the
// host's locale, with the host's USB disks presented as the NT family presents its disks
// (interfaces, device nodes, MountedDevices, drive letters from D: on), their commands
// carried over SG_IO, their arrivals, removals and new media told as device broadcasts.
#pragma once

#include "platform/host/HostDisk.h"
#include "platform/host/HostKernel.h"
#include "platform/host/UdevMonitor.h"
#include "platform/machine/Machine.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace host {

struct HostOptions {
    // The kernel the host's disks are reached through: null for this computer's own
    // (LinuxKernel), or a fake host's in tests.
    std::shared_ptr<const HostKernel> kernel;
    machine::Language language = machine::Language::En;
    // The clock, the settings file and the lock folder; the OS is always Windows 2000.
    machine::MachineOptions machine;
    // Watch udev and the mount table (a real host); a fake host is told of its changes.
    bool bWatchDevices = true;
};

// The program's language for a locale name ("zh_TW.UTF-8"): zh_TW and zh_CN have their
// own, everything else is English.
machine::Language LanguageFromLocale(const char* locale);
// The language of this process's locale (LC_ALL, LC_MESSAGES, LANG, in that order).
machine::Language LanguageOfEnvironment();

// The folder of the host program's settings and single-instance lock, below the built-in
// PC's: the host's disks and the simulated ones never share a setting, and the simulated
// desktop never keeps `ombi --host` from starting.
constexpr const char* kHostSettingsProfile = "host";

// The interactive host machine: real clock, the settings in the user's configuration
// folder, the single-instance lock across processes, language from the locale.
HostOptions DesktopHostOptions();

// The serial the machine gives a host disk, the form Windows and Ombi's lookups name a
// disk by (8 letters or digits): the USB device's serial when it has that form, else one
// made from it (or, when it has none, from the disk's USB port) that stays the same from
// one plug to the next.
std::string HostDiskSerial(const HostDiskInfo& info);

// The one call that makes a host machine; its disks are there at once.
std::unique_ptr<machine::Machine> MakeHostMachine(const HostOptions& options);

class HostMachine : public machine::Machine {
public:
    explicit HostMachine(const HostOptions& options);
    ~HostMachine() override;

    // Reads the host's disks and mounts again and makes the machine agree: new disks are
    // plugged, gone ones unplugged, and a unit whose file system came or went has a media
    // change.
    void Rescan();

    std::vector<WaitDescriptor> DeviceEventDescriptors() const override;
    void PollDeviceEvents(bool bSignalled) override;
    std::uint64_t DeviceEventPollMs() const override;
    bool OpenFolderOnHost(char letter, const std::filesystem::path& hostFolder) override;

    const HostKernel& Kernel() const { return *m_kernel; }
    // The backend of a disk of this host, or null.
    HostDisk* BackendOf(const machine::FlashDisk& disk) const;

private:
    struct Tracked {
        machine::FlashDisk* pDisk = nullptr;
        std::shared_ptr<HostDisk> backend;
    };

    // 0 when the sysfs look is due, kNever (no look needed) while udev is watched.
    std::uint64_t MsUntilSysfsScan() const;
    void Arrive(const HostDiskInfo& info, const MountTable& mounts);
    Tracked* Reusable(const HostDisk& probed);
    std::string NewDiskName(const HostDiskInfo& info);
    machine::DiskDescription Describe(const std::string& name,
                                      const std::shared_ptr<HostDisk>& backend);
    void ChangeMedia(Tracked& tracked, int unit);

    std::shared_ptr<const HostKernel> m_kernel;
    std::unique_ptr<UdevMonitor> m_monitor;
    std::vector<Tracked> m_tracked;
    std::uint64_t m_lastScanMs = 0;
};

} // namespace host
