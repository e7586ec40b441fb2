/*
 * Turns a scenario file into a machine over a fake host in one pass: `host` lines go to the
 * HostScenario, set-up lines to the MachineSetup, and the machine is taken only after the last
 * line.
 */
#include "frontend/FakeHostDesktop.h"

#include "frontend/CommandLine.h"
#include "frontend/common/TextCodec.h"
#include "platform/machine/MachineScript.h"

#include <cstdlib>

namespace frontend {

std::optional<FakeHostDesktop> FakeHostFromEnvironment(const machine::MachineOptions& options,
                                                       std::ostream& err, bool* failed) {
    *failed = false;
    const char* file = std::getenv(kFakeHostVariable);
    // A variable set to nothing counts as unset: `failed` stays false, which tells the caller that
    // this nullopt is no error.
    if (file == nullptr || *file == '\0') {
        return std::nullopt;
    }
    auto text = ReadScenarioFile(file, err);
    if (!text) {
        *failed = true;
        return std::nullopt;
    }
    FakeHostDesktop desktop;
    desktop.scenario = std::make_unique<HostScenario>();
    machine::MachineSetup setup(options, FromUtf8);
    try {
        for (const machine::ScriptLine& line : machine::ParseScript(*text)) {
            if (line.IsEmpty()) {
                continue;
            }
            // `host` lines get the same set-up object, so lines of both kinds take effect in file
            // order.
            if (line.Command() == "host") {
                desktop.scenario->Apply(line, setup);
            } else if (machine::MachineSetup::IsSetupCommand(line.Command())) {
                setup.Apply(line);
            }
        }
        desktop.machine = setup.TakeMachine();
    } catch (const machine::ScriptError& e) {
        err << "ombi: " << file << ":" << e.Line() << ": " << e.Reason() << "\n";
        *failed = true;
        return std::nullopt;
    }
    return desktop;
}

} // namespace frontend
