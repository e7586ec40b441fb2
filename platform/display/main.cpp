// Ombi's entry point on this platform: builds the simulated PC and starts a front end.
#include "platform/display/ConsoleFrontEnd.h"
#include "platform/display/DefaultMachine.h"
#include "platform/machine/MachineScript.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

constexpr int kExitUsage = 2;

void PrintUsage(std::ostream& out) {
    out << "usage: ombi [--machine FILE]\n"
           "  --machine FILE  take the simulated PC from a scenario file's set-up lines\n"
           "  --help          this text\n"
           "  --version       the program's version\n";
}

bool ReadFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string script(display::DefaultMachineScript());
    std::string source = "built-in machine";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsage(std::cout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "ombi " << OMBI_VERSION << "\n";
            return 0;
        }
        if (std::strcmp(argv[i], "--machine") == 0 && i + 1 < argc) {
            source = argv[++i];
            if (!ReadFile(source.c_str(), script)) {
                std::cerr << "ombi: cannot read " << source << "\n";
                return kExitUsage;
            }
            continue;
        }
        std::cerr << "ombi: unknown option " << argv[i] << "\n";
        PrintUsage(std::cerr);
        return kExitUsage;
    }
    try {
        auto machine = machine::BuildMachineFromScript(script, {}, machine::OtherLines::Skip);
        display::ListDisks(*machine, std::cout);
    } catch (const machine::ScriptError& e) {
        std::cerr << "ombi: " << source << ": " << e.what() << "\n";
        return kExitUsage;
    }
    return 0;
}
