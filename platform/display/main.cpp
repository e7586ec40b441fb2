// Ombi's entry point on this platform: builds the simulated PC and starts a front end.
#include "platform/display/CommandLine.h"
#include "platform/display/CommandLineMachine.h"
#include "platform/display/ConsoleFrontEnd.h"
#include "platform/display/DefaultMachine.h"
#include "platform/display/OmbiProgram.h"
#include "platform/display/OutputFile.h"
#include "platform/display/ProcessGuards.h"
#include "platform/display/ScenarioRunner.h"
#include "platform/display/TextCodec.h"
#include "platform/display/WineScenario.h"
#include "platform/display/sdl/SdlDesktop.h"
#include "platform/machine/MachineScript.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

// Plays the script on one of two grounds: under Wine with a Windows executable, or on the
// simulated machine with Ombi itself as the program. Either way the runner's Run gives the exit
// status, and a script file that cannot be read counts as wrong usage.
int RunScript(const display::CommandLine& cl) {
    auto text = display::ReadScenarioFile(cl.scriptFile, std::cerr);
    if (!text) {
        return display::kExitUsage;
    }
    if (cl.ground == "wine") {
        display::WineGroundOptions wine;
        // Made absolute before parent_path is taken, because a bare file name such as "ombi.exe"
        // has an empty parent.
        wine.exe = std::filesystem::absolute(cl.windowsExe);
        wine.standIns = wine.exe.parent_path() / "wineground";
        // Without the variable, the default of WineGroundOptions stays in place.
        if (const char* prefix = std::getenv("OMBI_WINE_TEMPLATE")) {
            wine.prefixTemplate = prefix;
        }
        display::WineScenario scenario(wine, std::cout);
        return scenario.Run(*text);
    }
    machine::MachineOptions options;
    if (cl.realTime) {
        options.clock = machine::Clock::Mode::Real;
    }
    display::ScenarioRunner runner(display::OmbiProgram(), std::cout, options);
    return runner.Run(*text);
}

// Lists the disks of the built-in machine, or of the machine file when one is named, without
// starting a program on it.
int RunListing(const display::CommandLine& cl) {
    std::string text(display::DefaultMachineScript());
    if (!cl.machineFile.empty()) {
        auto file = display::ReadScenarioFile(cl.machineFile, std::cerr);
        if (!file) {
            return display::kExitUsage;
        }
        text = *file;
    }
    try {
        // FromUtf8 is handed in because the script is UTF-8 while the machine's texts are bytes of
        // its code page.
        auto machine =
            machine::BuildMachineFromScript(text, {}, machine::OtherLines::Skip, display::FromUtf8);
        display::COutputFile file(STDOUT_FILENO);
        std::ostream out(&file);
        display::ListDisks(*machine, out);
        // FinishOutput gets both the stream and the file beneath it and has the last word on the
        // exit status; 0 is the listing's own result.
        return display::FinishOutput(out, file, std::cerr, 0);
    } catch (const machine::ScriptError& e) {
        std::cerr << "ombi: " << (cl.machineFile.empty() ? "built-in machine" : cl.machineFile)
                  << ":" << e.Line() << ": " << e.Reason() << "\n";
        return display::kExitUsage;
    }
    return 0;
}

int RunDiskCommand(const display::CommandLine& cl) {
    // Passwords pass through this process: no core file or debugger of the user gets them.
    display::KeepSecretsOutOfDumps();
    std::unique_ptr<machine::Machine> machine;
    // The lookups have to match the machine. These two values serve a machine file; both are
    // replaced below when no file is named and the host's disks are used.
    display::DiskPlaceLookup places = display::SimulatedDiskPlace;
    display::DiskRefusalLookup refusal = nullptr;
    if (cl.machineFile.empty()) {
        machine = display::MakeCommandLineMachine();
        places = display::HostDiskPlace;
        refusal = display::HostDiskRefusal;
    } else {
        auto file = display::ReadScenarioFile(cl.machineFile, std::cerr);
        if (!file) {
            return display::kExitUsage;
        }
        try {
            machine = machine::BuildMachineFromScript(*file, {}, machine::OtherLines::Skip,
                                                      display::FromUtf8);
        } catch (const machine::ScriptError& e) {
            std::cerr << "ombi: " << cl.machineFile << ":" << e.Line() << ": " << e.Reason()
                      << "\n";
            return display::kExitUsage;
        }
    }
    display::CTerminalInput input(STDIN_FILENO, std::cerr);
    display::COutputFile file(STDOUT_FILENO);
    std::ostream out(&file);
    display::DiskCommandIo io{out, std::cerr, input, places, refusal};
    const int status = display::RunDiskCommand(*machine, cl.diskCommand, cl.diskArgs, io);
    return display::FinishOutput(out, file, std::cerr, status);
}

int Run(const display::CommandLine& cl) {
    switch (cl.mode) {
    case display::CommandLine::Mode::Help:
        display::PrintUsage(std::cout);
        return 0;
    case display::CommandLine::Mode::Version:
        std::cout << "ombi " << OMBI_VERSION << "\n";
        return 0;
    case display::CommandLine::Mode::Script:
        return RunScript(cl);
    case display::CommandLine::Mode::Listing:
        return RunListing(cl);
    case display::CommandLine::Mode::Disks:
        return RunDiskCommand(cl);
    case display::CommandLine::Mode::Desktop:
        // The password dialogs hold what is typed in them.
        display::KeepSecretsOutOfDumps();
        return display::RunDesktop(cl, display::OmbiProgram());
    }
    return 0;
}

} // namespace

// Maps outcomes to exit statuses: kExitUsage for a bad command line or script, kExitEnvironment
// for other standard exceptions, and otherwise whatever Run returns.
int main(int argc, char** argv) {
    auto cl = display::ParseCommandLine(argc, argv, std::cerr);
    if (!cl) {
        return display::kExitUsage;
    }
    // Whatever goes wrong ends with one line, never an abort.
    try {
        return Run(*cl);
    } catch (const machine::ScriptError& e) {
        // The listing and disk commands report errors of their machine script themselves, with the
        // file name. This handler serves the modes that let them through.
        std::cerr << "ombi: line " << e.Line() << ": " << e.Reason() << "\n";
        return display::kExitUsage;
    } catch (const std::filesystem::filesystem_error& e) {
        // This handler must stay ahead of the one for std::exception, a base class of
        // filesystem_error, since handlers are tried in order.
        std::cerr << "ombi: " << e.code().message() << ": " << e.path1().string() << "\n";
        return display::kExitEnvironment;
    } catch (const std::exception& e) {
        std::cerr << "ombi: " << e.what() << "\n";
        return display::kExitEnvironment;
    }
}
