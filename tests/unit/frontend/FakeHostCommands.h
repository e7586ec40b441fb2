// A disk command run on a host machine as the command line runs it: the host's own places
// of the disks, the words after the command, `input` typed at the terminal.
#pragma once

#include "frontend/cli/CommandLineMachine.h"
#include "frontend/cli/DiskCommands.h"
#include "frontend/cli/TerminalInput.h"

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fakehost {

struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

// `refusal` tells why a disk may not be locked now (null: never asked); `waitMs` how long a
// disk another program works on is waited for (nullopt: the command line's own wait).
inline CommandResult RunOnHost(machine::Machine& m, frontend::DiskCommand command,
                               std::vector<std::string> args, const std::string& input = "",
                               frontend::DiskRefusalLookup refusal = nullptr,
                               std::optional<std::uint32_t> waitMs = std::nullopt) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    frontend::CStreamInput lines(in);
    frontend::DiskCommandIo io{out, err, lines, frontend::HostDiskPlace, refusal};
    if (waitMs) {
        io.diskInUseWaitMs = *waitMs;
    }
    const int status = frontend::RunDiskCommand(m, command, args, io);
    return {status, out.str(), err.str()};
}

} // namespace fakehost
