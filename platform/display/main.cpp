// Ombi's entry point on this platform: builds the simulated PC and starts a front end.
#include "platform/display/ConsoleFrontEnd.h"
#include "platform/display/DefaultMachine.h"
#include "platform/display/ScenarioRunner.h"
#include "platform/machine/MachineScript.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

constexpr int kExitUsage = 2;

void PrintUsage(std::ostream& out) {
    out << "usage: ombi [--machine FILE | --script FILE]\n"
           "  --machine FILE  take the simulated PC from a scenario file's set-up lines\n"
           "  --script FILE   run a scenario headless and check its expectations\n"
           "  --help          this text\n"
           "  --version       the program's version\n";
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// The program that scenarios start.
display::Program OmbiProgram() {
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::string machineFile;
    std::string scriptFile;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsage(std::cout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "ombi " << OMBI_VERSION << "\n";
            return 0;
        }
        if (std::strcmp(argv[i], "--machine") == 0 && hasValue) {
            machineFile = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--script") == 0 && hasValue) {
            scriptFile = argv[++i];
            continue;
        }
        std::cerr << "ombi: unknown option " << argv[i] << "\n";
        PrintUsage(std::cerr);
        return kExitUsage;
    }
    const std::string& file = !scriptFile.empty() ? scriptFile : machineFile;
    std::string text(display::DefaultMachineScript());
    if (!file.empty() && !ReadFile(file, text)) {
        std::cerr << "ombi: cannot read " << file << "\n";
        return kExitUsage;
    }
    if (!scriptFile.empty()) {
        display::ScenarioRunner runner(OmbiProgram(), std::cout);
        return runner.Run(text);
    }
    try {
        auto machine = machine::BuildMachineFromScript(text, {}, machine::OtherLines::Skip);
        display::ListDisks(*machine, std::cout);
    } catch (const machine::ScriptError& e) {
        std::cerr << "ombi: " << file << ": " << e.what() << "\n";
        return kExitUsage;
    }
    return 0;
}
