// `ombi --list`: the machine's disks as the machine holds them (plugged or not), then the
// listing of `ombi disks`, which says what the program's own discovery and status read find.
#pragma once

#include <ostream>

namespace machine {
class Machine;
}

namespace frontend {
// Returns the exit status of the listing of `ombi disks`.
int ListDisks(machine::Machine& machine, std::ostream& out, std::ostream& err);
} // namespace frontend
