#include "frontend/DefaultMachine.h"

namespace frontend {

std::string_view DefaultMachineScript() {
    // Unit 1, the one Ombi offers the login on, has the first letter: the list opens (and
    // every rescan comes back) on it, so a person can log in from the first screen.
    return "machine os=2000 lang=en\n"
           "disk stick serial=1a2b3c4d units=2 letters=F,E password=\"secret\" "
           "hint=\"the usual one\"\n"
           // The companion tools beside the program, and a companion copy on each
           // of the disk's drives.
           "file \"C:\\Ombi\\Kestrun.exe\" text=\"PC-lock tool\"\n"
           "file \"C:\\Ombi\\Dravmor.exe\" text=\"format tool\"\n"
           "file \"E:\\Stilvane.exe\" mtime=2024-05-01T12:00:00 text=\"companion\"\n"
           "file \"F:\\Stilvane.exe\" mtime=2024-05-01T12:00:00 text=\"companion\"\n"
           "plug stick\n";
}

} // namespace frontend
