// HKEY_CURRENT_USER on the host's disk: a REGEDIT4 text file, read at start and replaced
// atomically (temporary file, flush, rename) when the program flushes its settings.
#pragma once

#include "platform/machine/Registry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace machine {

struct HiveFileError {
    int line; // 1-based; 0 when the problem is not on one line
    std::string what;
};

// REGEDIT4 text of every key below `root`, which is named `rootName` in the file.
std::string WriteRegedit4(const RegKey& root, std::string_view rootName);

// Reads REGEDIT4 text whose keys all lie below `rootName` into `root` (which should be
// empty). On an error `root` may hold part of the text; read into a scratch key first.
std::optional<HiveFileError> ReadRegedit4(std::string_view text, RegKey& root,
                                          std::string_view rootName);

// A settings file larger than this is no settings file; it is not read.
constexpr std::uintmax_t kMaxHiveFileBytes = 1024 * 1024;
// Damaged files set aside that are kept, the newest ones.
constexpr std::size_t kKeptSetAsideFiles = 3;

enum class HiveFileOutcome {
    Loaded,
    Missing,   // no file yet: an empty hive
    SetAside,  // read and found damaged: renamed, an empty hive
    Unusable,  // damaged and it could not be renamed: an empty hive that is never saved,
               // so the file is not overwritten
    LeftAlone, // not read (it cannot be, or it is no regular file or too large): an empty
               // hive that is never saved
};

struct HiveFileLoad {
    HiveFileOutcome outcome;
    std::string message; // one line for the user; empty when Loaded or Missing
};

// Loads the hive file into `root`, leaving `root` empty unless the whole file was good.
HiveFileLoad LoadHiveFile(const std::filesystem::path& file, RegKey& root,
                          std::string_view rootName);

// Replaces `file` with `text` atomically, creating its folder if needed, through a
// temporary of this process's own. On failure the old file is untouched and `error` says
// why.
bool SaveFileAtomically(const std::filesystem::path& file, std::string_view text,
                        std::string* error);

// Where an interactive program keeps its settings: $XDG_CONFIG_HOME/ombi/settings.reg, or
// ~/.config/ombi/settings.reg, for the built-in PC; each other PC (`profile`: "host", a
// machine file's own name) has a folder of its own below that one, so no PC reads what
// another one wrote.
std::filesystem::path DefaultUserHivePath(const std::filesystem::path& profile = {});

} // namespace machine
