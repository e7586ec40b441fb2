// The interactive desktop: the simulated PC's screen in an SDL2 window with the program
// running on it, a panel of the machine's disks beside it, mouse and keyboard turned into
// the window layer's input, and the machine on the host's real clock.
#pragma once

#include "frontend/scenario/ScenarioRunner.h"
#include "platform/machine/MachineScript.h"

#include <ostream>
#include <string>
#include <vector>

namespace frontend {

// What the command line asks of the desktop besides the machine.
struct DesktopOptions {
    bool host = false;   // the machine is this host: its disks are plugged by hand
    bool hidden = false; // start in the notification area
    std::string screenshotFile;
    long screenshotAfterMs = -1;
    // Input lines run on the desktop, with `screenshot FILE` lines (tests).
    std::vector<machine::ScriptLine> script;
};

// When --screenshot takes its picture without --after: a moment after the program's window
// came up on the screen (about 1.6 s after start, once its centring timer fired; later on a
// slow or loaded host), and at the latest this long after start.
constexpr long kScreenshotSettleMs = 500;
constexpr long kLatestDefaultScreenshotMs = 20000;

// False, with one line on `err`, when there is no display to open a window on.
bool DesktopCanOpen(std::ostream& err);

// Runs `program` on `m` until the program ends or the window is closed; returns the exit
// status. A display that cannot be opened is said in one line, and returns non-zero.
int RunDesktop(machine::Machine& m, const DesktopOptions& options, Program program);

} // namespace frontend
