// The command line for the disks: `ombi disks`, `ombi unlock DEVICE`, `ombi lock DEVICE`
// and `ombi passwd DEVICE`. They run on a machine given to them (the simulated PC of a
// scenario file, or the host), through the same disk code and in the same steps as the
// login and change-password dialogs, and say what happened in the dialogs' own words.
#pragma once

#include "frontend/cli/TerminalInput.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace machine {
class Machine;
}

namespace frontend {

enum class DiskCommand { Disks, Unlock, Lock, Passwd };

// The command a word names, if any.
std::optional<DiskCommand> DiskCommandNamed(std::string_view word);

// Exit statuses, each an outcome a script must tell apart. 1 is any other refusal (the
// transport cannot be prepared, the two new passwords differ, a disk without a password to
// lock); 2 is a command line that cannot be used or a device that is not there.
constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;
constexpr int kExitBadUsage = 2;
constexpr int kExitWrongPassword = 3;
// No password is taken until the disk is plugged in again (the wrong password that used
// the last try included).
constexpr int kExitLockedOut = 4;
// The disk did not answer, did not take a block, or went away after it was found.
constexpr int kExitNotReady = 5;
// Another program is using the disk.
constexpr int kExitInUse = 6;

// Where a host keeps a disk: its device node and mount points. Empty where the machine
// knows none (a simulated PC names only the drive letters, and a node when its scenario
// gives one).
struct DiskPlace {
    std::string node;
    // The nodes of the disk's other units (a two-unit disk is two block devices), which
    // name the disk as well.
    std::vector<std::string> otherNodes;
    std::vector<std::string> mountPoints;
    // The serial the disk's USB device gives when the machine names it by another, which
    // names the disk as well (exactly, in its own case).
    std::string usbSerial;
};
using DiskPlaceLookup =
    std::function<DiskPlace(machine::Machine& machine, const std::string& serial)>;
// The simulated PC's answer: the node its scenario gave the disk of that serial.
DiskPlace SimulatedDiskPlace(machine::Machine& machine, const std::string& serial);

// Why no command may go to the disk DEVICE names, though it is one of the kind (two disks
// the lookups cannot tell apart, a disk the scan left out because its table was full): a
// message, or "" when nothing stands in the way. `scanned` holds the serials the scan
// found. With an empty DEVICE: what stands in the way of any disk, for the listing.
using DiskRefusalLookup = std::function<std::string(
    machine::Machine& machine, std::string_view device, const std::vector<std::string>& scanned)>;

struct DiskCommandIo {
    std::ostream& out; // what was found and done
    std::ostream& err; // refusals and mistakes
    CLineInput& input; // passwords and hints
    DiskPlaceLookup places = SimulatedDiskPlace;
    DiskRefusalLookup refusal = nullptr;
    // How long unlock, lock and passwd wait for a disk another program is working on.
    std::uint32_t diskInUseWaitMs = 5000;
    // Notes for the person at the terminal (the hint shown before a password is asked
    // for, a disk the listing left out), which --quiet silences; null: the error stream.
    std::ostream* notes = nullptr;
};

// Runs `command` with the words that followed it on the command line, on `machine`, which
// is made the current machine meanwhile. Returns the exit status.
int RunDiskCommand(machine::Machine& machine, DiskCommand command,
                   const std::vector<std::string>& args, DiskCommandIo& io);

void PrintDiskCommandUsage(DiskCommand command, std::ostream& out);
// The lines `ombi --help` gives the commands.
void PrintDiskCommandsSummary(std::ostream& out);

} // namespace frontend
