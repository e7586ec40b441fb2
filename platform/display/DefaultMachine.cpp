/*
 * Holds the built-in machine script as a string literal, so the returned view never dangles.
 */
#include "platform/display/DefaultMachine.h"

namespace display {

std::string_view DefaultMachineScript() {
    return "machine os=2000 lang=en\n"
           "disk stick serial=1a2b3c4d units=2 letters=E,F password=\"secret\" "
           "hint=\"the usual one\"\n"
           "plug stick\n";
}

} // namespace display
