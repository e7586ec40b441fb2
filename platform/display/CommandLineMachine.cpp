#include "platform/display/CommandLineMachine.h"

#include "platform/host/HostMachine.h"

#include <cctype>

namespace display {

namespace {

bool SameSerial(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<machine::Machine> MakeCommandLineMachine() {
    host::HostOptions options = host::DesktopHostOptions();
    options.machine.userHiveFile.clear();
    // The lock folder stays the tray program's: a disk is one program's at a time, the
    // tray's or a command's. (It is made only when a command takes a disk.)
    options.bWatchDevices = false;
    return host::MakeHostMachine(options);
}

DiskPlace HostDiskPlace(machine::Machine& machine, const std::string& serial) {
    auto* pHost = dynamic_cast<host::HostMachine*>(&machine);
    if (pHost == nullptr) {
        return {};
    }
    for (const auto& disk : machine.Disks()) {
        host::HostDisk* pBackend = pHost->BackendOf(*disk);
        if (pBackend == nullptr || !disk->IsPlugged() || !SameSerial(disk->Serial(), serial)) {
            continue;
        }
        DiskPlace place;
        for (int unit = 0; unit < pBackend->UnitCount(); ++unit) {
            const std::string& node = pBackend->Info().units[static_cast<std::size_t>(unit)].node;
            (place.node.empty() ? place.node : place.otherNodes.emplace_back()) = node;
            if (std::string point = pBackend->MountPoint(unit); !point.empty()) {
                place.mountPoints.push_back(point);
            }
        }
        return place;
    }
    return {};
}

} // namespace display
