// The command line of build/ombi and the files it names.
#pragma once

#include "frontend/cli/DiskCommands.h"
#include "frontend/common/InputFile.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace frontend {

struct CommandLine {
    enum class Mode { Desktop, Listing, Script, Help, Version, Disks };
    Mode mode = Mode::Desktop;
    std::string machineFile; // --machine
    std::string scriptFile;  // --script
    bool realTime = false;   // --real-time: the scenario runs on the host's clock
    // --os OS: the system of a scenario whose machine line names several; empty: each in turn.
    std::string os;
    // --ground simulated|wine: what the scenario runs on; with wine, Ombi.exe (--exe FILE,
    // default build-windows/Ombi.exe) under Wine.
    std::string ground = "simulated";
    std::string windowsExe = "build-windows/Ombi.exe";
    bool host = false; // --host: the desktop on this host's real USB disks
    // --hidden (with --host): start in the notification area, the main window minimised
    // into it as soon as it shows, where a panel took the icon (at login, say).
    bool hidden = false;
    std::string screenshotFile;
    long screenshotAfterMs = -1;
    // Hidden, for tests: input lines run on the desktop, with `screenshot FILE` lines.
    std::string screenshotScript;
    // `ombi [--machine FILE] disks|unlock|lock|passwd ...`: the command and the words after it.
    DiskCommand diskCommand = DiskCommand::Disks;
    std::vector<std::string> diskArgs;
};

// A screenshot later than an hour after start is a mistake.
constexpr long long kMaxScreenshotAfterMs = 60LL * 60 * 1000;

// nullopt, with one line on `err`, when the arguments make no sense.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::ostream& err);
void PrintUsage(std::ostream& out);

} // namespace frontend
