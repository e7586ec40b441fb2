// The machine the disk commands run on when no --machine file is given.
#pragma once

#include <memory>

namespace machine {
class Machine;
}

namespace display {

// For now the built-in default PC (DefaultMachine.h); the host machine, whose disks are
// the Linux host's own, takes its place here.
std::unique_ptr<machine::Machine> MakeCommandLineMachine();

} // namespace display
