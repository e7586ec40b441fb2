/*
 * Wraps Ombi's process entry and main window lookup in the callbacks of a Program.
 */
#include "platform/display/OmbiProgram.h"

#include "app/OmbiProcess.h"

namespace display {

Program OmbiProgram() {
    Program program;
    program.run = [] { return RunOmbiProcess(); };
    program.mainWindow = [] { return OmbiMainWindow(); };
    return program;
}

} // namespace display
