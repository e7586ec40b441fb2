// The command line of build/ombi and the files it names.
#pragma once

#include "platform/display/DiskCommands.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace display {

struct CommandLine {
    enum class Mode { Desktop, Listing, Script, Help, Version, Disks };
    Mode mode = Mode::Desktop;
    std::string machineFile; // --machine
    std::string scriptFile;  // --script
    bool realTime = false;   // --real-time: the scenario runs on the host's clock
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

// When --screenshot takes its picture without --after: a moment after the program's window
// came up on the screen (about 1.6 s after start, once its centring timer fired; later on a
// slow or loaded host), and at the latest this long after start.
constexpr long kScreenshotSettleMs = 500;
constexpr long kLatestDefaultScreenshotMs = 20000;

// Exit status for a command line or input file that cannot be used, and for an
// environment the program cannot run in (a missing temporary folder, no display).
constexpr int kExitUsage = 2;
constexpr int kExitEnvironment = 1;
// A screenshot later than an hour after start is a mistake.
constexpr long long kMaxScreenshotAfterMs = 60LL * 60 * 1000;

// nullopt, with one line on `err`, when the arguments make no sense.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::ostream& err);
void PrintUsage(std::ostream& out);

// A scenario or machine file as text. nullopt, with one clear line naming the file (and
// the line, for a line too long), when it is missing, unreadable, binary or has a line
// over the limit.
std::optional<std::string> ReadScenarioFile(const std::string& path, std::ostream& err);
constexpr std::size_t kMaxLineLength = 4096;
constexpr std::size_t kMaxFileSize = 1 << 20;
constexpr std::size_t kReadChunk = 64 * 1024;

} // namespace display
