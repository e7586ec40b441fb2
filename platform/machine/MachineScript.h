// The set-up lines of scenario files (machine, disk, drive, cwd, file, reg, plug, unplug,
// replug, fault) turned into a machine. The scenario runner reads the same files: it splits
// lines with ParseScriptLine, hands each line to MachineSetup::Apply and handles the
// lines that Apply leaves to it (start, click, expect, ...).
//
// Syntax: one command a line; "#" outside quotes starts a comment; words are separated by
// blanks; a quoted part may hold blanks, and inside it \" is a quote, \n a line break,
// \\ a backslash, and any other backslash stands for itself. Quoted parts and plain text
// join into one word when nothing separates them (password="two words").
#pragma once

#include "platform/machine/Machine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

struct ScriptWord {
    std::string text; // quotes removed, escapes applied
    // Where in `text` the first quoted part starts; npos when the word had none.
    std::size_t quoteStart = std::string::npos;

    bool IsQuoted() const { return quoteStart != std::string::npos; }
};

struct ScriptLine {
    int number = 0;                // 1-based
    std::vector<ScriptWord> words; // empty for a blank or comment line

    bool IsEmpty() const { return words.empty(); }
    const std::string& Command() const { return words.at(0).text; }
};

// A malformed line: what() reads "line N: <reason>".
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& reason);
    int Line() const { return m_line; }
    const std::string& Reason() const { return m_reason; }

private:
    int m_line;
    std::string m_reason;
};

ScriptLine ParseScriptLine(std::string_view text, int number);
// Every line of a text, numbered from 1, blank and comment lines included.
std::vector<ScriptLine> ParseScript(std::string_view text);

// "name=value" (the "=" before any quoted part); a word without "=" is a flag.
struct ScriptOption {
    std::string name;
    std::string value;
    bool hasValue = false;
};
ScriptOption SplitOption(const ScriptWord& word);

// A decimal or 0x hexadecimal number, optionally negative; `what` names it in the error.
std::int64_t ParseScriptNumber(std::string_view text, int line, std::string_view what);

// Turns a set-up line's UTF-8 text into the bytes of a code page (the texts a disk holds
// are the program's bytes). Without one, texts are kept as written.
using ScriptTextEncoder = std::function<std::string(std::string_view utf8, std::uint32_t codePage)>;

class MachineSetup {
public:
    explicit MachineSetup(MachineOptions defaults = {}, ScriptTextEncoder encoder = {});

    static bool IsSetupCommand(std::string_view command);
    // The scenario's other lines: what the runner does (start, expect, the input lines) and
    // the host machine's lines. A file read only for its machine skips these; any other first
    // word is a typo.
    static bool IsRunnerCommand(std::string_view command);

    // Carries out a set-up line. False, with nothing done, when the line is empty or its
    // command is not a set-up command. Throws ScriptError for a malformed set-up line.
    bool Apply(const ScriptLine& line);

    // The machine: built with the options so far when first asked for, or when the first
    // set-up line that needs it comes.
    Machine& GetMachine();
    bool HasMachine() const { return m_machine != nullptr; }
    std::unique_ptr<Machine> TakeMachine();
    // Goes on with a machine made elsewhere (one over a host); the set-up lines that follow
    // apply to it. Throws ScriptError when a machine exists already.
    void Adopt(std::unique_ptr<Machine> machine, int line);
    // A `disk` line's disk (from its second word on), not added anywhere. Throws
    // ScriptError.
    DiskDescription ReadDisk(const ScriptLine& line) const;
    // The options a machine made here would get.
    const MachineOptions& CurrentOptions() const { return m_options; }

private:
    void MachineLine(const ScriptLine& line);
    void DiskLine(const ScriptLine& line);
    void DriveLine(const ScriptLine& line);
    void CwdLine(const ScriptLine& line);
    void FileLine(const ScriptLine& line);
    void RegLine(const ScriptLine& line);
    void PlugLine(const ScriptLine& line);

    // The text in the machine's code page.
    std::string Encode(const std::string& utf8) const;

    MachineOptions m_options;
    ScriptTextEncoder m_encoder;
    std::unique_ptr<Machine> m_machine;
    bool m_bMachineLineSeen = false;
};

enum class OtherLines {
    Refuse, // a line that is not a set-up line is an error
    Skip,   // the scenario runner's lines are ignored (a scenario file used only for its
            // machine); a line of neither kind is an error
};

// A machine from a whole text of set-up lines. Throws ScriptError.
std::unique_ptr<Machine> BuildMachineFromScript(std::string_view text, MachineOptions defaults = {},
                                                OtherLines others = OtherLines::Refuse,
                                                ScriptTextEncoder encoder = {});

} // namespace machine
