/*
 * Prints the machine's own record of its disks, then runs the disks command on the same stream, so
 * that the two can be compared.
 */
#include "frontend/cli/ConsoleFrontEnd.h"

#include "frontend/cli/DiskCommands.h"
#include "frontend/common/TextCodec.h"
#include "platform/machine/Machine.h"

#include <sstream>

namespace frontend {

namespace {

void ListMachineView(machine::Machine& m, std::ostream& out) {
    out << "machine: " << m.Os().productName << ", language " << m.Lang().name << "\n";
    for (const auto& disk : m.Disks()) {
        out << "disk " << Printable(disk->Name()) << ": serial " << Printable(disk->Serial())
            << ", " << disk->UnitCount() << " unit(s), "
            << (disk->IsPlugged() ? "plugged" : "unplugged") << "\n";
    }
}

} // namespace

int ListDisks(machine::Machine& m, std::ostream& out, std::ostream& err) {
    ListMachineView(m, out);
    // The listing asks nothing: no password or hint is read.
    std::istringstream none;
    CStreamInput input(none);
    DiskCommandIo io{out, err, input};
    // The empty argument list selects the plain text listing. The machine's view is already
    // written by now, so it appears even when discovery fails.
    return RunDiskCommand(m, DiskCommand::Disks, {}, io);
}

} // namespace frontend
