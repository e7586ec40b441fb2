// Scenario and machine files on any text: every line is split and, when it is a set-up
// line, carried out on a machine; a malformed line is a ScriptError, never a crash or
// another exception.
#include "platform/machine/MachineScript.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        machine::ParseScript(text);
    } catch (const machine::ScriptError&) {
    }
    // Line by line, as the scenario runner goes: an error ends that line only.
    machine::MachineSetup setup;
    std::size_t start = 0;
    for (int number = 1; start <= text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        try {
            setup.Apply(machine::ParseScriptLine(text.substr(start, end - start), number));
        } catch (const machine::ScriptError&) {
        }
        start = end + 1;
    }
    return 0;
}
