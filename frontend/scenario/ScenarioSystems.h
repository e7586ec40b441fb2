// One scenario file for several systems: a machine line may name more than one
// (`machine os=98,2000`) where the flow is the same on each. The file then runs once per
// system, each run as if the line named that system alone.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

// The systems the machine line names, in its order: none when it names no system, one when
// it names one (not checked here: the machine line reports a wrong one in the run). Throws
// machine::ScriptError for a list with a system the machine does not know, or one twice.
std::vector<std::string> ScenarioSystems(std::string_view text);

// "98,2000", as a machine line writes them.
std::string JoinSystems(const std::vector<std::string>& systems);

// The text with its machine line naming `os` alone; every line keeps its number. `os` is
// one of ScenarioSystems(text) (std::invalid_argument otherwise).
std::string ScenarioForSystem(std::string_view text, const std::string& os);

// Runs `run` once per system, each in a process of its own (a run leaves the program's
// state behind), after a line "== os=NAME" on `out`. The exit status: 0 when every run's
// was, else the first failing run's.
int RunForEachSystem(std::string_view text, const std::vector<std::string>& systems,
                     const std::function<int(const std::string& text)>& run, std::ostream& out);

} // namespace frontend
