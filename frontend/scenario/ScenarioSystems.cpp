/*
 * Finds the systems named by the os= word of a scenario's machine line and runs the scenario once
 * for each of them. ScenarioSystems reads and checks the list, ScenarioForSystem makes a copy of
 * the text that names a single system, and RunForEachSystem hands each copy to the caller's
 * function in a forked child. What one run changes in memory therefore does not reach the next.
 * Only the os= word is replaced, so line numbers in error messages still fit the original text.
 */
#include "frontend/scenario/ScenarioSystems.h"

#include "platform/machine/MachineScript.h"
#include "platform/machine/OsProfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace frontend {

using machine::ScriptError;

namespace {

// The `os=` word of the machine line, where the text holds it.
struct OsWord {
    int line = 0;
    std::size_t lineStart = 0; // offset of the line in the text
    // A view into the text given to FindOsWord, so an OsWord must not outlive that text.
    std::string_view raw;      // the line as written
    std::string value;
    bool quoted = false;
};

std::optional<OsWord> FindOsWord(std::string_view text) {
    std::size_t start = 0;
    // The last line needs no newline: its end is clamped to the text's size, and start then moves
    // one past it. For "a\nb", size 3, start takes 0 and 2, and 4 ends the loop.
    for (int number = 1; start <= text.size(); ++number) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view raw = text.substr(start, end - start);
        machine::ScriptLine line;
        try {
            line = machine::ParseScriptLine(raw, number);
        } catch (const ScriptError&) {
            return std::nullopt; // the run itself reports the line
        }
        if (!line.IsEmpty() && line.Command() == "machine") {
            for (std::size_t i = 1; i < line.words.size(); ++i) {
                const machine::ScriptOption option = machine::SplitOption(line.words[i]);
                if (option.name == "os" && option.hasValue) {
                    return OsWord{number, start, raw, option.value, line.words[i].IsQuoted()};
                }
            }
            // The first machine line decides; a later one is not searched, even if this one has no
            // os= word.
            return std::nullopt;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// "98,2000" gives "98" and "2000". Empty pieces are kept, so "98," gives "98" and "", and the
// caller has to check the names.
std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        names.push_back(value.substr(start, comma - start));
        if (comma == std::string::npos) {
            return names;
        }
        start = comma + 1;
    }
}

} // namespace

std::vector<std::string> ScenarioSystems(std::string_view text) {
    const std::optional<OsWord> word = FindOsWord(text);
    if (!word) {
        return {};
    }
    // A single name goes back as it is, quoted or not, without a check against the known systems.
    if (word->value.find(',') == std::string::npos) {
        return {word->value};
    }
    // ScenarioForSystem searches the line for the bare os= text, which a quoted list would not
    // match.
    if (word->quoted) {
        throw ScriptError(word->line, "several systems are written without quotes: os=98,2000");
    }
    std::vector<std::string> names = SplitList(word->value);
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (!machine::OsVersionFromName(*it)) {
            throw ScriptError(word->line,
                              "os must list 95, 98, me, 2000, xp or vista, not '" + *it + "'");
        }
        // Searches only the names before this one; in 98,2000,98 the third finds the first.
        if (std::find(names.begin(), it, *it) != it) {
            throw ScriptError(word->line, "os names " + *it + " twice");
        }
    }
    return names;
}

std::string JoinSystems(const std::vector<std::string>& systems) {
    std::string joined;
    for (const std::string& os : systems) {
        joined += (joined.empty() ? "" : ",") + os;
    }
    return joined;
}

std::string ScenarioForSystem(std::string_view text, const std::string& os) {
    const std::vector<std::string> names = ScenarioSystems(text);
    if (std::find(names.begin(), names.end(), os) == names.end()) {
        throw std::invalid_argument("the scenario does not name the system " + os);
    }
    // Holds a value here, since the check above passes only when ScenarioSystems found an os=
    // word.
    const OsWord word = *FindOsWord(text);
    if (names.size() == 1) {
        return std::string(text);
    }
    // The word is unquoted (ScenarioSystems made sure), so it stands as written.
    const std::string written = "os=" + word.value;
    std::size_t at = word.raw.find(written);
    // A match counts only at the start of the line or after a blank or tab, so the same letters at
    // the end of a longer word are passed over.
    while (at != std::string_view::npos && at > 0 && word.raw[at - 1] != ' ' &&
           word.raw[at - 1] != '\t') {
        at = word.raw.find(written, at + 1);
    }
    std::string out(text);
    out.replace(word.lineStart + at, written.size(), "os=" + os);
    return out;
}

int RunForEachSystem(std::string_view text, const std::vector<std::string>& systems,
                     const std::function<int(const std::string& text)>& run, std::ostream& out) {
    int status = 0;
    for (const std::string& os : systems) {
        const std::string one = ScenarioForSystem(text, os);
        out << "== os=" << os << "\n";
        // Text still buffered at the fork would be copied into the child and printed twice.
        out.flush();
        const pid_t pid = ::fork();
        if (pid < 0) {
            throw std::system_error(errno, std::generic_category(), "fork");
        }
        if (pid == 0) {
            const int code = run(one);
            out.flush();
            // _exit does not flush stdio buffers, so this has to happen first.
            std::fflush(nullptr);
            ::_exit(code);
        }
        int wstatus = 0;
        // A signal can interrupt the wait before the child has ended, so it is repeated.
        while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        // A child that did not exit normally, killed by a signal for instance, counts as status 1.
        const int code = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1;
        // The first failure is kept while the remaining systems still run: codes 0, 2, 1 give 2.
        if (status == 0) {
            status = code;
        }
    }
    return status;
}

} // namespace frontend
