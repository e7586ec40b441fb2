// The machine the disk commands run on when no --machine file is given: this computer,
// whose disks are the host's own USB disks.
#pragma once

#include "frontend/cli/DiskCommands.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace machine {
class Machine;
}

namespace frontend {

// The host machine as a short command needs it: the real clock, no device watch (the
// command ends before a disk could come or go), HKEY_CURRENT_USER in memory (a command
// changes no setting of the tray program), and the tray program's folder for the locks
// of named mutexes, so that a disk's lock holds between the two.
std::unique_ptr<machine::Machine> MakeCommandLineMachine();

// Where the host keeps the disk of that serial: the nodes of its units and the folders
// its volumes are mounted on. Empty on a machine that is not the host's.
DiskPlace HostDiskPlace(machine::Machine& machine, const std::string& serial);

// What stands in the way of a host disk DEVICE names: serials that differ only in case,
// a disk the scan left out because its table was full, a name that fits several disks.
std::string HostDiskRefusal(machine::Machine& machine, std::string_view device,
                            const std::vector<std::string>& scanned);

} // namespace frontend
