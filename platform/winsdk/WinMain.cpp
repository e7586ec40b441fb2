// Ombi's entry point on real Windows: the process's static objects and the program, as the
// class library's start-up runs them.
#include "app/OmbiProcess.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return RunOmbiProcess();
}
