// The machine a run of the program works on, from its command line: the built-in PC, the
// PC of a --machine file, or this host (--host, and the disk commands without --machine).
#pragma once

#include "frontend/CommandLine.h"
#include "frontend/scenario/HostScenario.h"
#include "platform/machine/Machine.h"

#include <memory>
#include <optional>
#include <ostream>

namespace frontend {

// What the machine is for: each front end wants it a little differently.
enum class MachineUse {
    Listing,     // --list: the simulated clock, settings in memory
    DiskCommand, // a disk command: the host's own disks when no file is named
    Desktop,     // the window: the real clock and the settings folder of that PC
};

struct ChosenMachine {
    std::unique_ptr<HostScenario> fakeHost; // a test's fake host; outlives the machine over it
    std::unique_ptr<machine::Machine> machine;
    bool onHost = false; // the machine is this computer's
};

// nullopt, with one line on `err` naming the file and line at fault, when a file cannot be
// read or its set-up lines make no machine (the caller ends with kExitUsage).
std::optional<ChosenMachine> MachineFromCommandLine(const CommandLine& cl, MachineUse use,
                                                    std::ostream& err);

} // namespace frontend
