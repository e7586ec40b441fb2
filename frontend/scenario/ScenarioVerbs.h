// The lines a scenario may hold, in one table: each line's name, what it takes, who carries
// it out on each ground and what it does. docs/scenarios.md documents the same lines, with
// the same arguments; test_frontend keeps the two in step.
#pragma once

#include "frontend/scenario/ScenarioVerdicts.h"
#include "platform/machine/MachineScript.h"

#include <span>
#include <string_view>

namespace frontend {

class ScenarioRunner;
class WineScenario;

enum class VerbKind {
    Setup, // builds or changes the machine; also before the program runs
    Host,  // the host machine over a fake host
    Start, // starts a process of the program
    Input, // what a person or another program does (also the desktop's scripted input)
    Check, // an `expect` line
};

struct ScenarioVerb {
    std::string_view name;      // the first word, or the first two: "wait", "expect window"
    std::string_view arguments; // the words after the name, as docs/scenarios.md writes them
    VerbKind kind;
    void (ScenarioRunner::*simulated)(const machine::ScriptLine&);
    // Null when the Wine ground skips the line, for the reason `wineSkip`.
    void (WineScenario::*wine)(const machine::ScriptLine&);
    // The Wine ground's check: evaluated again until it holds or the check's patience ends.
    Verdict (WineScenario::*wineCheck)(const machine::ScriptLine&);
    std::string_view wineSkip;
    std::string_view help;
};

std::span<const ScenarioVerb> ScenarioVerbs();

// The line's verb: the two-word one ("expect window", "host disk") before the one-word one;
// null when the scenario language has no such line.
const ScenarioVerb* FindScenarioVerb(const machine::ScriptLine& line);

// Throws the script error for a line FindScenarioVerb does not know ("unknown line 'x'",
// "unknown check 'x'").
[[noreturn]] void ThrowUnknownLine(const machine::ScriptLine& line);

} // namespace frontend
