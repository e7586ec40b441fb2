// Ombi's entry point on this platform: builds the simulated PC and starts a front end.
#include "frontend/CommandLine.h"
#include "frontend/MachineChoice.h"
#include "frontend/OmbiProgram.h"
#include "frontend/cli/CommandLineMachine.h"
#include "frontend/cli/ConsoleFrontEnd.h"
#include "frontend/common/OutputFile.h"
#include "frontend/common/ProcessGuards.h"
#include "frontend/common/TextCodec.h"
#include "frontend/desktop/SdlDesktop.h"
#include "frontend/scenario/ScenarioRunner.h"
#include "frontend/scenario/ScenarioSystems.h"
#include "frontend/scenario/WineScenario.h"
#include "platform/machine/MachineScript.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

// Runs one scenario text, either against the real program under Wine or on the simulated machine
// in this process. Both runners write to std::cout, and their result becomes the exit status.
// Errors in the text come out as exceptions, so callers run this inside Guarded.
int RunScriptText(const frontend::CommandLine& cl, const std::string& text) {
    if (cl.ground == "wine") {
        frontend::WineGroundOptions wine;
        wine.exe = std::filesystem::absolute(cl.windowsExe);
        wine.standIns = wine.exe.parent_path() / "wineground";
        // Without the variable, prefixTemplate keeps its default. A variable that is set but empty
        // is not null and is still assigned.
        if (const char* prefix = std::getenv("OMBI_WINE_TEMPLATE")) {
            wine.prefixTemplate = prefix;
        }
        frontend::WineScenario scenario(wine, std::cout);
        return scenario.Run(text);
    }
    machine::MachineOptions options;
    if (cl.realTime) {
        options.clock = machine::Clock::Mode::Real;
    }
    frontend::ScenarioRunner runner(frontend::OmbiProgram(), std::cout, options);
    return runner.Run(text);
}

// Declared early because RunScript wraps the run for each system in it, while its definition
// stands after the functions it guards.
int Guarded(const std::function<int()>& run);

// Reads the scenario once, then decides how often it runs: once for the system given by --os, once
// per system when the text names several, or once as it stands when it names one or none.
int RunScript(const frontend::CommandLine& cl) {
    auto text = frontend::ReadScenarioFile(cl.scriptFile, std::cerr);
    if (!text) {
        return frontend::kExitUsage;
    }
    const std::vector<std::string> systems = frontend::ScenarioSystems(*text);
    // A system the scenario does not name is a usage error, so a mistyped --os cannot pass as a
    // run.
    if (!cl.os.empty()) {
        if (std::find(systems.begin(), systems.end(), cl.os) == systems.end()) {
            std::cerr << "ombi: --os " << cl.os << ": " << cl.scriptFile << " names "
                      << (systems.empty() ? std::string("no system")
                                          : "os=" + frontend::JoinSystems(systems))
                      << "\n";
            return frontend::kExitUsage;
        }
        return RunScriptText(cl, frontend::ScenarioForSystem(*text, cl.os));
    }
    if (systems.size() > 1) {
        return frontend::RunForEachSystem(
            *text, systems,
            [&cl](const std::string& one) {
                // Guarded sits inside the loop over the systems, so an exception in one system's
                // run turns into that run's status and does not unwind through RunForEachSystem.
                return Guarded([&] { return RunScriptText(cl, one); });
            },
            std::cout);
    }
    return RunScriptText(cl, *text);
}

int RunListing(const frontend::CommandLine& cl) {
    auto chosen = frontend::MachineFromCommandLine(cl, frontend::MachineUse::Listing, std::cerr);
    if (!chosen) {
        return frontend::kExitUsage;
    }
    // The buffer is declared before the stream that points to it. Locals are destroyed in reverse
    // order, so the stream goes first and never holds a dead buffer.
    frontend::COutputFile file(STDOUT_FILENO);
    std::ostream out(&file);
    const int status = frontend::ListDisks(*chosen->machine, out, std::cerr);
    return frontend::FinishOutput(out, file, std::cerr, status);
}

int RunDiskCommand(const frontend::CommandLine& cl) {
    // Passwords pass through this process: no core file or debugger of the user gets them.
    frontend::KeepSecretsOutOfDumps();
    // The machine is built only after the process has been guarded, so nothing it reads or asks
    // for comes before that.
    auto chosen =
        frontend::MachineFromCommandLine(cl, frontend::MachineUse::DiskCommand, std::cerr);
    if (!chosen) {
        return frontend::kExitUsage;
    }
    // A simulated machine has places for its disks but no refusal lookup, hence the null. On the
    // host machine both lookups are replaced together, so they always speak of the same kind of
    // disk.
    frontend::DiskPlaceLookup places = frontend::SimulatedDiskPlace;
    frontend::DiskRefusalLookup refusal = nullptr;
    if (chosen->onHost) {
        places = frontend::HostDiskPlace;
        refusal = frontend::HostDiskRefusal;
    }
    frontend::CTerminalInput input(STDIN_FILENO, std::cerr);
    frontend::COutputFile file(STDOUT_FILENO);
    std::ostream out(&file);
    frontend::DiskCommandIo io{out, std::cerr, input, places, refusal};
    const int status = frontend::RunDiskCommand(*chosen->machine, cl.diskCommand, cl.diskArgs, io);
    return frontend::FinishOutput(out, file, std::cerr, status);
}

// Checks from the outside in: the display first, then the screenshot script, then the machine. A
// missing display or an unreadable script thus ends the run before any machine is built.
int RunDesktop(const frontend::CommandLine& cl) {
    // The password dialogs hold what is typed in them.
    frontend::KeepSecretsOutOfDumps();
    if (!frontend::DesktopCanOpen(std::cerr)) {
        return frontend::kExitEnvironment;
    }
    frontend::DesktopOptions options;
    options.host = cl.host;
    options.hidden = cl.hidden;
    options.screenshotFile = cl.screenshotFile;
    options.screenshotAfterMs = cl.screenshotAfterMs;
    if (!cl.screenshotScript.empty()) {
        auto file = frontend::ReadScenarioFile(cl.screenshotScript, std::cerr);
        if (!file) {
            return frontend::kExitUsage;
        }
        // A syntax error here throws ScriptError, which Guarded reports with the script's line
        // number and the usage status.
        options.script = machine::ParseScript(*file);
    }
    auto chosen = frontend::MachineFromCommandLine(cl, frontend::MachineUse::Desktop, std::cerr);
    if (!chosen) {
        return frontend::kExitUsage;
    }
    // The desktop works on the machine reached through `chosen`, which therefore stays in scope
    // until the whole run has returned.
    return frontend::RunDesktop(*chosen->machine, options, frontend::OmbiProgram());
}

int Run(const frontend::CommandLine& cl) {
    switch (cl.mode) {
    case frontend::CommandLine::Mode::Help:
        frontend::PrintUsage(std::cout);
        return 0;
    case frontend::CommandLine::Mode::Version:
        std::cout << "ombi " << OMBI_VERSION << "\n";
        return 0;
    case frontend::CommandLine::Mode::Script:
        return RunScript(cl);
    case frontend::CommandLine::Mode::Listing:
        return RunListing(cl);
    case frontend::CommandLine::Mode::Disks:
        return RunDiskCommand(cl);
    case frontend::CommandLine::Mode::Desktop:
        return RunDesktop(cl);
    }
    // Reached only if the mode holds none of the values listed above; each case returns by itself.
    return 0;
}

// Whatever goes wrong ends with one line, never an abort.
int Guarded(const std::function<int()>& run) {
    // The first matching handler wins, so the order counts: filesystem_error derives from
    // std::exception and would lose its own message if the general handler came before it. Script
    // errors give the usage status, the other two the environment status.
    try {
        return run();
    } catch (const machine::ScriptError& e) {
        std::cerr << "ombi: line " << e.Line() << ": " << e.Reason() << "\n";
        return frontend::kExitUsage;
    } catch (const std::filesystem::filesystem_error& e) {
        std::cerr << "ombi: " << e.code().message() << ": " << e.path1().string() << "\n";
        return frontend::kExitEnvironment;
    } catch (const std::exception& e) {
        std::cerr << "ombi: " << e.what() << "\n";
        return frontend::kExitEnvironment;
    }
}

} // namespace

int main(int argc, char** argv) {
    auto cl = frontend::ParseCommandLine(argc, argv, std::cerr);
    if (!cl) {
        return frontend::kExitUsage;
    }
    return Guarded([&] { return Run(*cl); });
}
