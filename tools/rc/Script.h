// A compiled resource script: what the program's resource table will hold, with the
// pictures' bytes still owned here.
#pragma once

#include "platform/win32/restable.h"
#include "tools/rc/SourceFiles.h"

#include <string>
#include <vector>

namespace rc {

struct CompiledBinary {
    UINT id;
    WORD lang;
    std::string bytes; // the whole .bmp or .ico file
};

struct CompiledScript {
    std::vector<win32::res::Table::Dialog> dialogs;
    std::vector<win32::res::Table::Menu> menus;
    std::vector<win32::res::Table::String> strings;
    std::vector<CompiledBinary> bitmaps;
    std::vector<CompiledBinary> icons;
};

// Reads the script at `path` (and what it includes and names) through `files`. Throws
// CompileError with the file and line of the first fault.
CompiledScript Compile(SourceFiles& files, const std::string& path);

} // namespace rc
