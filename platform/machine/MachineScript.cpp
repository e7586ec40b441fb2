/*
 * Turns a text script into a simulated machine. The text is cut into lines, the lines into words
 * with quotes and comments resolved, and words into name=value options; MachineSetup then applies
 * each set-up line to a machine that it creates when a line first needs one. The machine line has
 * to come before that point, since it only changes the options the machine is built from. Mistakes
 * found in the script are thrown as ScriptError with the line's number. BuildMachineFromScript
 * runs the whole path and can pass over lines meant for a scenario runner.
 */
#include "platform/machine/MachineScript.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <map>
#include <sys/stat.h>

namespace machine {

namespace {

bool IsBlank(char c) {
    // The carriage return counts as blank, so scripts with CR LF line ends read the same. The line
    // feed is absent because ParseScript has split the text there.
    return c == ' ' || c == '\t' || c == '\r';
}

constexpr int kMaxHintBytes = 255; // the status answer's one-byte length
constexpr int kMaxFailedCount = 255;
constexpr std::size_t kSerialLength = 8;

// The options of one line. A name stands here once at most, because ReadOptions refuses repeats.
struct Options {
    std::map<std::string, ScriptOption> byName;
    std::vector<std::string> order;
};

// Reads the words from `first` on as options, refusing unknown names and repeats.
Options ReadOptions(const ScriptLine& line, std::size_t first,
                    std::initializer_list<const char*> valued,
                    std::initializer_list<const char*> flags = {}) {
    Options out;
    for (std::size_t i = first; i < line.words.size(); ++i) {
        // A bare word comes back as an option without a value, so flags and name=value pairs can
        // go through the same checks.
        ScriptOption option = SplitOption(line.words[i]);
        bool isValued = std::find_if(valued.begin(), valued.end(), [&](const char* n) {
                            return option.name == n;
                        }) != valued.end();
        bool isFlag = std::find_if(flags.begin(), flags.end(),
                                   [&](const char* n) { return option.name == n; }) != flags.end();
        if (!isValued && !isFlag) {
            throw ScriptError(line.number,
                              "unknown option '" + option.name + "' for " + line.Command());
        }
        if (isValued && !option.hasValue) {
            throw ScriptError(line.number, "option '" + option.name + "' needs a value (" +
                                               option.name + "=...)");
        }
        if (isFlag && option.hasValue) {
            throw ScriptError(line.number, "option '" + option.name + "' takes no value");
        }
        if (out.byName.count(option.name) > 0) {
            throw ScriptError(line.number, "option '" + option.name + "' is given twice");
        }
        out.order.push_back(option.name);
        out.byName[option.name] = option;
    }
    return out;
}

// Null means the option was not given. The pointer leads into the Options, so it must not outlive
// them.
const ScriptOption* Find(const Options& options, const char* name) {
    auto it = options.byName.find(name);
    return it == options.byName.end() ? nullptr : &it->second;
}

// Both bounds are allowed values. Callers narrow the result after this check, so it also keeps a
// cast from cutting the number: opcode=0x1FF is refused and does not become 0xFF.
std::int64_t NumberIn(const ScriptLine& line, const ScriptOption& option, std::int64_t low,
                      std::int64_t high) {
    std::int64_t value = ParseScriptNumber(option.value, line.number, option.name);
    if (value < low || value > high) {
        throw ScriptError(line.number, option.name + " must be from " + std::to_string(low) +
                                           " to " + std::to_string(high) + ", not " + option.value);
    }
    return value;
}

bool YesNo(const ScriptLine& line, const ScriptOption& option) {
    if (option.value == "yes") {
        return true;
    }
    if (option.value == "no") {
        return false;
    }
    throw ScriptError(line.number, option.name + " must be yes or no, not '" + option.value + "'");
}

// A device node: "/dev/" and a name of letters, digits and "/", "-", "_", ".".
std::string NodeName(const ScriptLine& line, const std::string& text) {
    constexpr std::string_view kPrefix = "/dev/";
    // The name must go beyond the prefix, so "/dev/" alone is refused.
    const bool bNamed = text.size() > kPrefix.size() && text.starts_with(kPrefix) &&
                        std::all_of(text.begin(), text.end(), [](char c) {
                            return std::isalnum(static_cast<unsigned char>(c)) || c == '/' ||
                                   c == '-' || c == '_' || c == '.';
                        });
    // The character test lets dots and slashes through, so "/dev/../tmp/x" would pass it; this
    // second test keeps the path from leaving /dev by its text.
    if (!bNamed || text.find("..") != std::string::npos) {
        throw ScriptError(line.number,
                          "node must be a device path like /dev/sdb, not '" + text + "'");
    }
    return text;
}

// "E:" (or "E"), any case: the upper-case letter.
char DriveLetterWord(const ScriptLine& line, std::string_view word) {
    // "e" and "e:" both give 'E', while "EF" and "1:" fall through to the error. An empty word
    // matches neither length, so word[0] is not read for it.
    if ((word.size() == 2 && word[1] == ':') || word.size() == 1) {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        if (letter >= 'A' && letter <= 'Z') {
            return letter;
        }
    }
    throw ScriptError(line.number,
                      "a drive letter such as E: expected, not '" + std::string(word) + "'");
}

// "C:\path": must start with a drive letter, a colon and a backslash.
void RequireAbsolute(const ScriptLine& line, const std::string& path) {
    // "C:\" is the shortest path accepted. "C:" and "C:Ombi" are refused, as they depend on a
    // current folder of the drive.
    if (Drives::DriveLetterOf(path) == 0 || path.size() < 3 || path[2] != '\\') {
        throw ScriptError(line.number,
                          "a full Windows path such as \"C:\\Ombi\" expected, not '" + path + "'");
    }
}

// The limits count the command word too: a line of a command and one argument has two words.
void ExpectWords(const ScriptLine& line, std::size_t low, std::size_t high, const char* usage) {
    if (line.words.size() < low || line.words.size() > high) {
        throw ScriptError(line.number, std::string("usage: ") + usage);
    }
}

// "YYYY-MM-DDTHH:MM:SS", taken as UTC.
std::time_t ParseTimestamp(const ScriptLine& line, const std::string& text) {
    std::tm tm{};
    int consumed = 0;
    // The %n is not counted among the six conversions but stores how far the scan came. It must
    // reach all 19 characters, so "2024-05-01T12:30:0x", which has the right length, is refused
    // because the scan stops at 18.
    if (text.size() != 19 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
        consumed != 19 || tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 ||
        tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59) {
        throw ScriptError(line.number,
                          "mtime must look like 2024-05-01T12:30:00, not '" + text + "'");
    }
    // The tm structure counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // Unlike mktime, timegm leaves the host's time zone out, so a script gives the same file time
    // on every host.
    return timegm(&tm);
}

// fault NAME opcode=0xNN [count=N] [after=N] kind=fail|noanswer|garbage|unplug
void FaultLine(Machine& m, const ScriptLine& line) {
    constexpr const char* kUsage =
        "usage: fault NAME opcode=0xNN [count=N] [after=N] kind=fail|noanswer|garbage|unplug";
    // The name has to be a bare word. If an option such as opcode=0x12 stands in its place, the
    // name was left out.
    if (line.words.size() < 2 || SplitOption(line.words[1]).hasValue) {
        throw ScriptError(line.number, kUsage);
    }
    const std::string& name = line.words[1].text;
    Options options = ReadOptions(line, 2, {"opcode", "count", "after", "kind"});
    const ScriptOption* opcode = Find(options, "opcode");
    const ScriptOption* kindOption = Find(options, "kind");
    if (opcode == nullptr || kindOption == nullptr) {
        throw ScriptError(line.number, kUsage);
    }
    const auto value = static_cast<std::uint8_t>(NumberIn(line, *opcode, 0, 0xFF));
    const auto kind = FaultKindFromName(kindOption->value);
    if (!kind) {
        throw ScriptError(line.number, "kind must be fail, noanswer, garbage or unplug, not '" +
                                           kindOption->value + "'");
    }
    // Without count= the rule is added with a count of 1, and without after= with 0.
    int count = 1;
    if (const ScriptOption* countOption = Find(options, "count")) {
        count = static_cast<int>(NumberIn(line, *countOption, FaultRules::kEveryCommand,
                                          std::numeric_limits<int>::max()));
    }
    int after = 0;
    if (const ScriptOption* afterOption = Find(options, "after")) {
        after = static_cast<int>(NumberIn(line, *afterOption, 0, std::numeric_limits<int>::max()));
    }
    // The disk must come from an earlier line; whether it is plugged at this point makes no
    // difference.
    if (m.FindDisk(name) == nullptr) {
        throw ScriptError(line.number, "no disk named " + name);
    }
    m.Faults().Add(name, value, count, *kind, after);
}

// vendor=, product= and revision=: the bytes of the INQUIRY identification fields, in the
// machine's code page.
template <typename Encoder>
void IdentificationOptions(const ScriptLine& line, const Options& options,
                           FlashController::Settings& settings, const Encoder& encode) {
    // Pairs each option with its size limit and the setting it fills, so one loop can treat the
    // three alike.
    const struct {
        const char* name;
        std::size_t size;
        std::string* field;
    } fields[] = {{"vendor", controller::kInquiryVendorSize, &settings.vendor},
                  {"product", controller::kInquiryProductSize, &settings.product},
                  {"revision", controller::kInquiryRevisionSize, &settings.revision}};
    for (const auto& f : fields) {
        // A field whose option is missing keeps the value already in the settings.
        if (const ScriptOption* option = Find(options, f.name)) {
            // Encoded before it is measured, since the limit is in bytes as the disk will hold
            // them: a common Chinese character takes three bytes in UTF-8 but two in a double-byte
            // code page.
            std::string bytes = encode(option->value);
            if (bytes.size() > f.size) {
                throw ScriptError(line.number, std::string(f.name) + " is longer than " +
                                                   std::to_string(f.size) + " bytes");
            }
            *f.field = std::move(bytes);
        }
    }
}

} // namespace

ScriptError::ScriptError(int line, const std::string& reason)
    : std::runtime_error("line " + std::to_string(line) + ": " + reason), m_line(line),
      m_reason(reason) {
}

// Quoted and bare pieces that touch form one word: text="a b" gives the single word text=a b, and
// a lone pair of quotes gives an empty word. Quotes themselves are dropped; quoteStart remembers
// where the first one stood.
ScriptLine ParseScriptLine(std::string_view text, int number) {
    ScriptLine line;
    line.number = number;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && IsBlank(text[i])) {
            ++i;
        }
        if (i >= n || text[i] == '#') {
            break;
        }
        ScriptWord word;
        // A # ends a bare word as well as the line, so A#x gives the word A and the rest is a
        // comment. Inside quotes it is an ordinary character.
        while (i < n && !IsBlank(text[i]) && text[i] != '#') {
            if (text[i] != '"') {
                word.text += text[i++];
                continue;
            }
            // Only the first quote of a word sets the mark. For text="x" it is 5, just past the
            // equals sign, which is how SplitOption knows that the sign was outside the quotes.
            if (!word.IsQuoted()) {
                word.quoteStart = word.text.size();
            }
            ++i;
            bool closed = false;
            while (i < n) {
                char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Only a quote, a backslash or an n is special after a backslash; before other
                // characters it stays, so "C:\Ombi" needs no doubling. A path with a folder such
                // as new does need it: "C:\\new", since \n becomes a line feed.
                if (c == '\\' && i < n && (text[i] == '"' || text[i] == '\\' || text[i] == 'n')) {
                    c = text[i] == 'n' ? '\n' : text[i];
                    ++i;
                }
                word.text += c;
            }
            // A quoted string cannot run on to the next line, because the text was split at line
            // feeds first; a line break within it is written as \n.
            if (!closed) {
                throw ScriptError(number, "a quoted string is not closed");
            }
        }
        line.words.push_back(std::move(word));
    }
    return line;
}

std::vector<ScriptLine> ParseScript(std::string_view text) {
    std::vector<ScriptLine> lines;
    std::size_t start = 0;
    int number = 1;
    // The equals case matters: for "a\n", start reaches 2, the size of the text, and one last
    // empty line is added before start becomes 3 and the loop ends. Empty lines are kept, so list
    // positions and line numbers stay in step, and an empty text gives one empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.push_back(ParseScriptLine(text.substr(start, end - start), number++));
        start = end + 1;
    }
    return lines;
}

ScriptOption SplitOption(const ScriptWord& word) {
    std::size_t eq = word.text.find('=');
    // Splits at the first equals sign, and only if it stands before any quote. So text="x=y" has
    // the value x=y, while "a=b" in quotes is a bare word, which lets names and paths hold the
    // sign.
    if (eq == std::string::npos || (word.IsQuoted() && eq >= word.quoteStart)) {
        return {word.text, "", false};
    }
    return {word.text.substr(0, eq), word.text.substr(eq + 1), true};
}

std::int64_t ParseScriptNumber(std::string_view text, int line, std::string_view what) {
    // This lambda only throws; the result type is there so that callers can write return fail().
    auto fail = [&]() -> std::int64_t {
        throw ScriptError(line, std::string(what) +
                                    " must be a number (decimal or 0x hexadecimal), not '" +
                                    std::string(text) + "'");
    };
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && digits[0] == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    int base = 10;
    // At least one digit must follow the prefix. "0x" alone stays decimal and then fails at the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) {
        return fail();
    }
    std::int64_t value = 0;
    for (char c : digits) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : base == 16 && std::isxdigit(static_cast<unsigned char>(c))
                    ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                    : -1;
        // Tests the room left before multiplying, because signed overflow is undefined. In decimal
        // 9223372036854775807 still passes and a last digit of 8 does not. The sign is applied
        // afterwards, so the lowest 64-bit number is refused too, and the negation at the end
        // cannot overflow.
        if (d < 0 || value > (std::numeric_limits<std::int64_t>::max() - d) / base) {
            return fail();
        }
        value = value * base + d;
    }
    return negative ? -value : value;
}

// ---- MachineSetup ----

MachineSetup::MachineSetup(MachineOptions defaults, ScriptTextEncoder encoder)
    : m_options(std::move(defaults)), m_encoder(std::move(encoder)) {
}

// Apply has to know each name listed here: one without a branch of its own there ends up in
// PlugLine.
bool MachineSetup::IsSetupCommand(std::string_view command) {
    static const char* const kCommands[] = {"machine", "disk", "drive",  "cwd",    "file",
                                            "reg",     "plug", "unplug", "replug", "fault"};
    return std::any_of(std::begin(kCommands), std::end(kCommands),
                       [&](const char* c) { return command == c; });
}

// These lines are not carried out here. Knowing their names lets BuildMachineFromScript tell a
// runner's line from a misspelt one.
bool MachineSetup::IsRunnerCommand(std::string_view command) {
    static const char* const kCommands[] = {
        "host", "start",  "expect", "wait", "click", "mouse",   "hover",   "type",
        "key",  "select", "tray",   "menu", "ok",    "sysmenu", "command", "pclock"};
    return std::any_of(std::begin(kCommands), std::end(kCommands),
                       [&](const char* c) { return command == c; });
}

// Builds the machine from the options as they stand at the first call, so changes to m_options
// after that no longer reach it. This is why MachineLine refuses to run once a machine exists.
Machine& MachineSetup::GetMachine() {
    if (!m_machine) {
        m_machine = std::make_unique<Machine>(m_options);
    }
    return *m_machine;
}

void MachineSetup::Adopt(std::unique_ptr<Machine> machine, int line) {
    if (m_machine) {
        throw ScriptError(line, "the machine is set up already; this line must come first");
    }
    // Copied before the move, which leaves the pointer null. Encode takes its code page from
    // m_options, so these must match the adopted machine.
    m_options = machine->Options();
    m_machine = std::move(machine);
    // An adopted machine brings its own system and language, so a machine line after it is
    // refused.
    m_bMachineLineSeen = true;
}

std::unique_ptr<Machine> MachineSetup::TakeMachine() {
    // A script without any line that needs a machine still gets one, built from the options. After
    // the move m_machine is empty, and another GetMachine would start a new machine.
    GetMachine();
    return std::move(m_machine);
}

// False means only that the line is empty or not a set-up line, and the caller decides what to do
// with it. A mistake within a set-up line is thrown.
bool MachineSetup::Apply(const ScriptLine& line) {
    if (line.IsEmpty() || !IsSetupCommand(line.Command())) {
        return false;
    }
    const std::string& command = line.Command();
    if (command == "machine") {
        MachineLine(line);
    } else if (command == "disk") {
        DiskLine(line);
    } else if (command == "drive") {
        DriveLine(line);
    } else if (command == "cwd") {
        CwdLine(line);
    } else if (command == "file") {
        FileLine(line);
    } else if (command == "reg") {
        RegLine(line);
    } else if (command == "fault") {
        FaultLine(GetMachine(), line);
    } else {
        // What is left is plug, unplug and replug, which PlugLine tells apart again.
        PlugLine(line);
    }
    return true;
}

void MachineSetup::MachineLine(const ScriptLine& line) {
    if (m_bMachineLineSeen) {
        throw ScriptError(line.number, "only one machine line is allowed");
    }
    // Reached when an earlier line, such as a disk or a reg line, has already had the machine
    // built.
    if (m_machine) {
        throw ScriptError(line.number, "the machine line must come before every other set-up line");
    }
    m_bMachineLineSeen = true;
    // Only m_options changes here; the next line that needs a machine builds it. Leaving out os or
    // lang keeps the default given to the constructor.
    Options options = ReadOptions(line, 1, {"os", "lang"});
    if (const ScriptOption* os = Find(options, "os")) {
        // A scenario of several systems is run once per system, each run naming one.
        if (os->value.find(',') != std::string::npos) {
            throw ScriptError(line.number, "os=" + os->value +
                                               " names several systems; a machine is one of them");
        }
        auto version = OsVersionFromName(os->value);
        if (!version) {
            throw ScriptError(line.number,
                              "os must be 95, 98, me, 2000, xp or vista, not '" + os->value + "'");
        }
        m_options.os = *version;
    }
    if (const ScriptOption* lang = Find(options, "lang")) {
        auto language = LanguageFromName(lang->value);
        if (!language) {
            throw ScriptError(line.number,
                              "lang must be en, zh-tw or zh-cn, not '" + lang->value + "'");
        }
        m_options.language = *language;
    }
}

void MachineSetup::DiskLine(const ScriptLine& line) {
    // The line is read and checked in full first, so a faulty one neither builds the machine nor
    // leaves half a disk behind.
    DiskDescription description = ReadDisk(line);
    Machine& m = GetMachine();
    // AddDisk refuses a repeated name as well, but its exception knows no line number.
    if (m.FindDisk(description.name) != nullptr) {
        throw ScriptError(line.number, "a disk named " + description.name + " exists already");
    }
    m.AddDisk(std::move(description));
}

// Fills a description without touching a machine. Rules that tie options together are settled here
// too: letters against units, and locked against password.
DiskDescription MachineSetup::ReadDisk(const ScriptLine& line) const {
    if (line.words.size() < 2 || SplitOption(line.words[1]).hasValue) {
        throw ScriptError(line.number, "usage: disk NAME serial=XXXXXXXX [options]");
    }
    Options options =
        ReadOptions(line, 2,
                    {"serial", "units", "letters", "password", "hint", "failed", "locked",
                     "notready", "status", "vendor", "product", "revision", "node"},
                    {"nofriendlyname", "nodetail"});
    DiskDescription description;
    description.name = line.words[1].text;

    const ScriptOption* serial = Find(options, "serial");
    if (serial == nullptr) {
        throw ScriptError(line.number, "disk " + description.name + " needs serial=XXXXXXXX");
    }
    if (serial->value.size() != kSerialLength ||
        !std::all_of(serial->value.begin(), serial->value.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
        throw ScriptError(line.number,
                          "serial must be 8 letters or digits, not '" + serial->value + "'");
    }
    description.settings.serial = serial->value;
    if (const ScriptOption* units = Find(options, "units")) {
        description.settings.unitCount = static_cast<int>(NumberIn(line, *units, 1, 2));
    }
    // Without letters= the units take E and F; '\0' marks the entry of a unit that is not there or
    // was given no letter.
    description.letters = {'E', description.settings.unitCount > 1 ? 'F' : '\0'};
    if (const ScriptOption* letters = Find(options, "letters")) {
        std::string text = letters->value;
        std::vector<char> parsed;
        std::size_t start = 0;
        // The equals case catches a comma at the end: for "E," the second round starts at 2, finds
        // an empty part and refuses it. For "E,F" start ends at 4, past the size, after two
        // letters.
        while (start <= text.size()) {
            std::size_t comma = std::min(text.find(',', start), text.size());
            std::string part = text.substr(start, comma - start);
            if (part.size() != 1 || !std::isalpha(static_cast<unsigned char>(part[0]))) {
                throw ScriptError(line.number, "letters must be like E or E,F, not '" + text + "'");
            }
            parsed.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(part[0]))));
            start = comma + 1;
        }
        // Fewer letters than units are accepted, more are not. As units is 2 at most, parsed holds
        // one or two letters from here on.
        if (static_cast<int>(parsed.size()) > description.settings.unitCount) {
            throw ScriptError(line.number, "disk " + description.name + " has " +
                                               std::to_string(description.settings.unitCount) +
                                               " unit(s) but " + std::to_string(parsed.size()) +
                                               " letters");
        }
        if (parsed.size() == 2 && parsed[0] == parsed[1]) {
            throw ScriptError(line.number, "the two units need different letters");
        }
        // With units=2 and letters=g this gives 'G' and '\0'; the default F is not kept for the
        // second unit.
        description.letters = {parsed[0], parsed.size() > 1 ? parsed[1] : '\0'};
    }
    if (const ScriptOption* password = Find(options, "password")) {
        description.secrets.password = Encode(password->value);
        // A disk could never be given such a password, nor be opened with one.
        if (description.secrets.password.size() > controller::kMaxPasswordLength) {
            throw ScriptError(line.number, "password is longer than " +
                                               std::to_string(controller::kMaxPasswordLength) +
                                               " bytes, more than a password block carries");
        }
    }
    if (const ScriptOption* hint = Find(options, "hint")) {
        // Like the password, the hint is measured after encoding, so the limit counts bytes in the
        // machine's code page.
        description.secrets.hint = Encode(hint->value);
        if (description.secrets.hint.size() > static_cast<std::size_t>(kMaxHintBytes)) {
            throw ScriptError(line.number, "hint is longer than 255 bytes");
        }
    }
    if (const ScriptOption* failed = Find(options, "failed")) {
        description.secrets.failedAttempts =
            static_cast<int>(NumberIn(line, *failed, 0, kMaxFailedCount));
    }
    // A disk with a password starts locked unless locked=no says otherwise. An empty password=
    // counts as none, so locked= is refused beside it.
    description.secrets.locked = !description.secrets.password.empty();
    if (const ScriptOption* locked = Find(options, "locked")) {
        if (description.secrets.password.empty()) {
            throw ScriptError(line.number, "locked= needs a password= on the same disk");
        }
        description.secrets.locked = YesNo(line, *locked);
    }
    if (const ScriptOption* notready = Find(options, "notready")) {
        description.settings.notReadyAfterPowerOn =
            static_cast<int>(NumberIn(line, *notready, 0, std::numeric_limits<int>::max()));
    }
    if (const ScriptOption* status = Find(options, "status")) {
        description.settings.statusByteOverride =
            static_cast<std::uint8_t>(NumberIn(line, *status, 0, 255));
    }
    IdentificationOptions(line, options, description.settings,
                          [this](const std::string& text) { return Encode(text); });
    // Both flags take something away, so leaving them out means that the friendly name is there
    // and the interface detail can be read.
    description.hasFriendlyName = Find(options, "nofriendlyname") == nullptr;
    description.interfaceDetailReadable = Find(options, "nodetail") == nullptr;
    if (const ScriptOption* node = Find(options, "node")) {
        description.node = NodeName(line, node->value);
    }
    return description;
}

void MachineSetup::DriveLine(const ScriptLine& line) {
    ExpectWords(line, 3, 3, "drive X: fixed|cdrom|network|removable");
    char letter = DriveLetterWord(line, line.words[1].text);
    const std::string& kindText = line.words[2].text;
    // Unknown only marks a word that matched nothing; a script cannot ask for it.
    DriveKind kind = kindText == "fixed"       ? DriveKind::Fixed
                     : kindText == "cdrom"     ? DriveKind::CdRom
                     : kindText == "network"   ? DriveKind::Remote
                     : kindText == "removable" ? DriveKind::Removable
                                               : DriveKind::Unknown;
    if (kind == DriveKind::Unknown) {
        throw ScriptError(line.number,
                          "a drive is fixed, cdrom, network or removable, not '" + kindText + "'");
    }
    Machine& m = GetMachine();
    // A letter held by a disk's volume is not declared over, so a flash disk and a fixed drive do
    // not end up sharing it.
    if (const FlashDisk* disk = m.GetDrives().VolumeDisk(letter)) {
        throw ScriptError(line.number, std::string("drive ") + letter + ": is disk " +
                                           disk->Name() + "'s; unplug it first");
    }
    m.GetDrives().Declare(letter, kind);
}

void MachineSetup::CwdLine(const ScriptLine& line) {
    ExpectWords(line, 2, 2, "cwd \"PATH\"");
    RequireAbsolute(line, line.words[1].text);
    GetMachine().GetDrives().SetWorkingDirectory(line.words[1].text);
}

void MachineSetup::FileLine(const ScriptLine& line) {
    if (line.words.size() < 2 || SplitOption(line.words[1]).hasValue) {
        throw ScriptError(line.number,
                          "usage: file \"PATH\" [mtime=YYYY-MM-DDTHH:MM:SS] [text=\"...\"]");
    }
    const std::string& path = line.words[1].text;
    RequireAbsolute(line, path);
    // The first test is broader than a step to the parent: it also refuses a name that merely
    // begins with two dots, such as C:\..cfg. A slash is refused because the host would take it as
    // a separator.
    if (path.find("\\..") != std::string::npos || path.find('/') != std::string::npos) {
        throw ScriptError(line.number, "a file path may not climb out with '..' or hold '/'");
    }
    // Options and time stamp are checked before anything is written, so a bad mtime leaves no file
    // behind.
    Options options = ReadOptions(line, 2, {"mtime", "text"});
    std::optional<std::time_t> mtime;
    if (const ScriptOption* stamp = Find(options, "mtime")) {
        mtime = ParseTimestamp(line, stamp->value);
    }
    Machine& m = GetMachine();
    Drives& drives = m.GetDrives();
    char letter = Drives::DriveLetterOf(path);
    std::optional<std::filesystem::path> host;
    // A present drive maps the path itself. Otherwise the letter is looked for among the disks
    // that have been added, plugged or not.
    if (drives.IsPresent(letter)) {
        host = drives.HostPath(path);
    } else {
        // A disk not plugged yet: the file waits on its volume.
        for (const auto& disk : m.Disks()) {
            // Testing host here stops the search through the later disks too, as their inner loops
            // then do not start: the first unit with the letter wins.
            for (int unit = 0; unit < disk->UnitCount() && !host; ++unit) {
                if (disk->Letter(unit) == letter) {
                    std::filesystem::path dir = drives.VolumeDir(*disk, unit);
                    // Skips the drive letter, colon and backslash that RequireAbsolute has made
                    // sure of, so substr cannot start beyond the end.
                    for (auto part : SplitKeyPath(std::string_view(path).substr(3))) {
                        dir /= std::string(part);
                    }
                    host = dir;
                }
            }
        }
    }
    if (!host) {
        throw ScriptError(line.number, std::string("drive ") + letter +
                                           ": is not present and no disk has that letter");
    }
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, opening the file fails and
    // the check after close reports it.
    std::filesystem::create_directories(host->parent_path(), ec);
    std::ofstream out(*host, std::ios::binary | std::ios::trunc);
    // Without text= the file is left empty, and one that existed before loses its content.
    const ScriptOption* text = Find(options, "text");
    if (text != nullptr) {
        out << text->value;
    }
    // Closing writes out what is still buffered, and a failure there sets the stream's state. One
    // check afterwards therefore covers opening, writing and closing.
    out.close();
    if (!out) {
        throw ScriptError(line.number,
                          "cannot write " + path + " (host file " + host->string() + ")");
    }
    if (mtime) {
        // Set only after the file is closed, since a later write would replace the time. The first
        // entry is the access time, the second the modification time; both get the same value.
        struct timespec times[2];
        times[0].tv_sec = *mtime;
        times[0].tv_nsec = 0;
        times[1] = times[0];
        ::utimensat(AT_FDCWD, host->c_str(), times, 0);
    }
}

void MachineSetup::RegLine(const ScriptLine& line) {
    ExpectWords(line, 4, 4, "reg \"KEY\" NAME \"TEXT\"");
    const std::string& key = line.words[1].text;
    std::size_t slash = key.find('\\');
    // For "HKCU\Software\X" this takes HKCU, and the path below becomes Software\X. A key without
    // a backslash is taken whole as the hive, with an empty path.
    auto hive = HiveFromName(key.substr(0, slash));
    if (!hive) {
        throw ScriptError(line.number, "a key starts with HKCU, HKLM or HKDD (or their long "
                                       "names), not '" +
                                           key + "'");
    }
    Machine& m = GetMachine();
    if (*hive == Hive::DynData && !m.Os().Is9x()) {
        throw ScriptError(line.number, "HKEY_DYN_DATA exists only on the 9x family");
    }
    std::string path = slash == std::string::npos ? "" : key.substr(slash + 1);
    m.Reg().SetString(*hive, path, line.words[2].text, line.words[3].text);
}

void MachineSetup::PlugLine(const ScriptLine& line) {
    // The joined usage text is a temporary that lives until this call returns, so its c_str stays
    // valid throughout.
    ExpectWords(line, 2, 2, (line.Command() + " NAME").c_str());
    Machine& m = GetMachine();
    const std::string& name = line.words[1].text;
    // Plug and Unplug throw for an unknown name too, but without the line number that a script's
    // writer needs.
    if (m.FindDisk(name) == nullptr) {
        throw ScriptError(line.number, "no disk named " + name);
    }
    if (line.Command() == "plug") {
        m.Plug(name);
    } else if (line.Command() == "unplug") {
        m.Unplug(name);
    } else {
        m.Replug(name);
    }
}

std::string MachineSetup::Encode(const std::string& utf8) const {
    // Without an encoder the UTF-8 bytes go through unchanged. The language is settled by the time
    // a disk line gets here, as a machine line that follows a disk is refused.
    return m_encoder ? m_encoder(utf8, LanguageFor(m_options.language).codePage) : utf8;
}

std::unique_ptr<Machine> BuildMachineFromScript(std::string_view text, MachineOptions defaults,
                                                OtherLines others, ScriptTextEncoder encoder) {
    MachineSetup setup(std::move(defaults), std::move(encoder));
    // The whole text is parsed before the first line is applied, so an unclosed quote on the last
    // line is reported before anything has been set up.
    for (const ScriptLine& line : ParseScript(text)) {
        if (line.IsEmpty() || setup.Apply(line)) {
            continue;
        }
        if (others == OtherLines::Refuse) {
            throw ScriptError(line.number, "'" + line.Command() + "' is not a set-up line");
        }
        // Runner lines are passed over without a look at their arguments; only a command that
        // neither list knows is an error.
        if (!MachineSetup::IsRunnerCommand(line.Command())) {
            throw ScriptError(line.number, "unknown line '" + line.Command() + "'");
        }
    }
    return setup.TakeMachine();
}

} // namespace machine
