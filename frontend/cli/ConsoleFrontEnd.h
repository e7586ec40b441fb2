// A plain-text view of a machine: its disks as the controller sees them, and what the
// program's own discovery and status read find.
#pragma once

#include <ostream>

namespace machine {
class Machine;
}

namespace frontend {
void ListDisks(machine::Machine& machine, std::ostream& out);
}
