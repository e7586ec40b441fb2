// For tests only: `ombi --host` over a fake host instead of this computer's disks, when
// the environment names a scenario file whose `host` lines (see HostScenario.h) describe
// the fake host's disks. Tests of the host desktop beside a real panel use it; nobody else
// has a reason to set it.
#pragma once

#include "frontend/scenario/HostScenario.h"
#include "platform/machine/Machine.h"

#include <memory>
#include <optional>
#include <ostream>

namespace frontend {

constexpr const char* kFakeHostVariable = "OMBI_FAKE_HOST_FOR_TESTS";

struct FakeHostDesktop {
    std::unique_ptr<HostScenario> scenario; // holds the fake host; outlives the machine
    std::unique_ptr<machine::Machine> machine;
};

// Nothing when the variable is not set; a machine over the fake host of the file's set-up
// and `host` lines (its other lines ignored) when it is. A file it cannot read or use is
// named on `err` (with the line at fault), and `failed` is set.
std::optional<FakeHostDesktop> FakeHostFromEnvironment(const machine::MachineOptions& options,
                                                       std::ostream& err, bool* failed);

} // namespace frontend
