/*
 * Hands out Ombi's run and main-window functions as callables; building the Program starts
 * nothing.
 */
#include "frontend/OmbiProgram.h"

#include "app/OmbiProcess.h"

namespace frontend {

Program OmbiProgram() {
    Program program;
    program.run = [] { return RunOmbiProcess(); };
    program.mainWindow = [] { return OmbiMainWindow(); };
    return program;
}

} // namespace frontend
