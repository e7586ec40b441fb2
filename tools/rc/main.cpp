// ombi_rc: compiles a resource script into C++ source for the program's resource table.
//   ombi_rc SCRIPT.rc OUTPUT.cpp
#include "tools/rc/CompileError.h"
#include "tools/rc/Emitter.h"
#include "tools/rc/Script.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCRIPT.rc OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    try {
        rc::DiskFiles files;
        rc::CompiledScript script = rc::Compile(files, argv[1]);
        std::string source = rc::EmitCpp(script, std::filesystem::path(argv[1]).filename());
        // Write beside the target and rename, so a failed run never leaves half a file
        // that the build would take as up to date.
        std::string temporary = std::string(argv[2]) + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << source;
            if (!out.flush()) {
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], temporary.c_str());
                return 1;
            }
        }
        std::filesystem::rename(temporary, argv[2]);
    } catch (const rc::CompileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
