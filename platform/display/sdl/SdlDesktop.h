// The interactive desktop: the simulated PC's screen in an SDL2 window with the program
// running on it, a panel of the machine's disks beside it, mouse and keyboard turned into
// the window layer's input, and the machine on the host's real clock.
#pragma once

#include "platform/display/CommandLine.h"
#include "platform/display/ScenarioRunner.h"

namespace display {

// Runs `program` on the machine the command line names (or the built-in one) until the
// program ends or the window is closed; returns the exit status. Without a display it
// says so in one line and returns non-zero.
int RunDesktop(const CommandLine& cl, Program program);

} // namespace display
