// Which settings folder (and single-instance lock) an interactive desktop uses: the
// built-in PC, each `--machine FILE` PC and the host each have their own, so that one PC
// never reads a disk serial another one wrote and one never keeps another from starting.
#pragma once

#include "frontend/CommandLine.h"

#include <filesystem>
#include <string>

namespace frontend {

// The folder below the built-in PC's settings folder: empty for the built-in PC, the host
// machine's for --host, and for a machine file "machines/" plus the file's name (plain
// characters only) and a hash of its full path: two files of one name stay apart, and the
// same file finds its settings again however it is named on the command line.
std::filesystem::path SettingsProfileOf(const CommandLine& cl);
std::filesystem::path MachineSettingsProfile(const std::string& machineFile);

} // namespace frontend
