// Whole scenario files against the program: set-up, input and checks on any text, with
// the program running on the virtual clock. A scenario passes, fails or stops at a script
// error; it never crashes, throws out of the runner or hangs.
#include "frontend/OmbiProgram.h"
#include "frontend/scenario/ScenarioRunner.h"

#include <cstdint>
#include <sstream>
#include <string_view>

namespace {

// Virtual time beyond this only repeats what a shorter wait shows; it bounds the run.
constexpr std::string_view kLongWait = "wait 1000000";

bool WaitsTooLong(std::string_view text) {
    for (std::size_t at = text.find("wait "); at != std::string_view::npos;
         at = text.find("wait ", at + 1)) {
        std::size_t digits = at + 5;
        std::size_t end = digits;
        while (end < text.size() && text[end] != '\n') {
            ++end;
        }
        if (end - digits >= kLongWait.size() - 5) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (WaitsTooLong(text)) {
        return 0;
    }
    std::ostringstream out;
    frontend::ScenarioRunner runner(frontend::OmbiProgram(), out);
    runner.Run(text);
    return 0;
}
