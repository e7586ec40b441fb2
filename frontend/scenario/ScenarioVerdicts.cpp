/*
 * Compares what a check line asks for with what a ground observed, and returns a Verdict holding
 * the outcome and both sides in words for the report. The judges work on values the ground has
 * already gathered, except for JudgeFile, which reads the file itself. They pick the line's words
 * by position through the small readers at the top, so a line that is too short ends in a
 * ScriptError, while a mismatch is an ordinary Verdict with `ok` false. Scenario texts are UTF-8;
 * functions that take a `codePage` convert between that and the program's own encoding before they
 * compare.
 */
#include "frontend/scenario/ScenarioVerdicts.h"

#include "frontend/common/TextCodec.h"
#include "platform/machine/Companions.h"
#include "platform/win32/driver.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace frontend {

using machine::ScriptError;
using machine::ScriptLine;

namespace {

// Largest tag ReadPcLock accepts, the top of the unsigned 32-bit range.
constexpr std::uint64_t kMaxTag = 0xFFFFFFFF;

// Written in UTC and to the whole second, in the form `mtime=` uses, so the result does not depend
// on the time zone of the host. 0 gives 1970-01-01T00:00:00.
std::string UtcStamp(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    return text;
}

std::string IconName(unsigned type) {
    // The type word of a message box packs buttons, icon and default button together, and the mask
    // leaves the icon alone: 0x31 (OK and Cancel with an exclamation mark) becomes 0x30 and gives
    // "exclamation".
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return "hand";
    case MB_ICONEXCLAMATION:
        return "exclamation";
    case MB_ICONASTERISK:
        return "asterisk";
    case MB_ICONQUESTION:
        return "question";
    default:
        return "none";
    }
}

// Whether a check's optional last word `started` follows its `fixedWords` words (which must
// all be there); any other extra word is a script error rather than a silently weaker check.
bool EndsWithStarted(const ScriptLine& line, std::size_t fixedWords, const char* usage) {
    // For `expect shell "open" "a.txt" started` there are 4 fixed words and 5 in all, so words[4]
    // is the optional one. The size is compared first, which keeps that index inside the line.
    const bool started =
        line.words.size() == fixedWords + 1 && line.words[fixedWords].text == "started";
    if (line.words.size() != fixedWords && !started) {
        throw ScriptError(line.number, std::string("usage: ") + usage);
    }
    return started;
}

// Quotes keep items with blanks apart: the items A B and C become "A B" "C" rather than three
// words in a row.
std::string JoinQuoted(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& t : texts) {
        all += (all.empty() ? "" : " ") + Quoted(t);
    }
    return all.empty() ? std::string("no items") : all;
}

} // namespace

// The reference points into `line`, so it must not outlive it.
const std::string& Word(const ScriptLine& line, std::size_t index) {
    if (index >= line.words.size()) {
        throw ScriptError(line.number, "'" + line.Command() + "' needs more words");
    }
    return line.words[index].text;
}

int Number(const ScriptLine& line, std::size_t index, std::string_view what) {
    // Read as 64 bits so that the range test sees the whole value before it is narrowed.
    const std::int64_t value = machine::ParseScriptNumber(Word(line, index), line.number, what);
    // Cut to an int, 4294968298 would name control 1002.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw ScriptError(line.number,
                          std::string(what) + " is out of range: " + Word(line, index));
    }
    return static_cast<int>(value);
}

// Quotes inside the text are not escaped: the result is for reports and for comparing two texts
// that both went through here.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Characters(const std::string& text) {
    return std::to_string(text.size()) + (text.size() == 1 ? " byte" : " bytes");
}

// The first option of that name wins, and words that are no option or carry another name are
// passed over without an error. `from` keeps the fixed words out of the search, so a message box
// text that happens to read icon=hand is not taken for an option. An absent option and one with an
// empty value both return an empty string; `present` tells them apart.
std::string Option(const machine::ScriptLine& line, std::size_t from, const std::string& name,
                   bool* present) {
    for (std::size_t i = from; i < line.words.size(); ++i) {
        auto option = machine::SplitOption(line.words[i]);
        if (option.hasValue && option.name == name) {
            *present = true;
            return option.value;
        }
    }
    *present = false;
    return {};
}

// The state word has to match, and each option on the line adds a condition of its own; options
// not given are neither compared nor reported. `unlocked failed=2` on a locked disk with two
// failed attempts gives `ok` false and "locked failed=2" as seen.
Verdict JudgeDisk(const machine::ScriptLine& line, const std::string& wanted,
                  const machine::FlashController& controller, std::uint32_t codePage) {
    const std::string state = controller.Lock() == machine::ControllerLock::Locked ? "locked"
                              : controller.Lock() == machine::ControllerLock::Unlocked
                                  ? "unlocked"
                                  : "nopassword";
    bool ok = state == wanted;
    std::string seen = state;
    bool present = false;
    // Options start at word 4, after `expect`, `disk`, the name and the state.
    const std::string hint = Option(line, 4, "hint", &present);
    if (present) {
        ok = ok && ToUtf8(controller.Hint(), codePage) == hint;
        seen += " hint=" + Quoted(ToUtf8(controller.Hint(), codePage));
    }
    const std::string failed = Option(line, 4, "failed", &present);
    if (present) {
        // Compared as decimal text, so 2 matches `failed=2` but not `failed=02`.
        ok = ok && std::to_string(controller.FailedAttempts()) == failed;
        seen += " failed=" + std::to_string(controller.FailedAttempts());
    }
    const std::string password = Option(line, 4, "password", &present);
    if (present) {
        // The stored password is a secret: say only whether it matched.
        const bool same = controller.Password() == FromUtf8(password, codePage);
        ok = ok && same;
        seen += same ? " password matches" : " another password";
    }
    std::string expected;
    // The expectation is the line's own words from the state word on. The password option is
    // masked, so a report shows neither the password asked for nor the stored one.
    for (std::size_t i = 3; i < line.words.size(); ++i) {
        expected += (i > 3 ? " " : "") + (line.words[i].text.rfind("password=", 0) == 0
                                              ? std::string("password=(given)")
                                              : line.words[i].text);
    }
    return {ok, expected, seen};
}

PcLockMessage ReadPcLock(const ScriptLine& line) {
    if (line.words.size() < 2 || line.words.size() > 3) {
        throw ScriptError(line.number, "usage: pclock closed|open [tag=N]");
    }
    const std::string& state = Word(line, 1);
    // The last arm throws, so any word but the two ends in a script error and `message` can be
    // const.
    const std::uint32_t message =
        state == "closed" ? machine::kPcLockClosedMessage
        : state == "open" ? machine::kPcLockOpenMessage
                          : throw ScriptError(line.number, "pclock takes closed or open");
    std::uint64_t tag = machine::kPcLockTag;
    if (line.words.size() == 3) {
        const machine::ScriptOption option = machine::SplitOption(line.words[2]);
        // A third word has to be a `tag` with a value; a bare `tag` or another option is refused
        // instead of being ignored.
        if (option.name != "tag" || !option.hasValue) {
            throw ScriptError(line.number, "usage: pclock closed|open [tag=N]");
        }
        const std::int64_t value = machine::ParseScriptNumber(option.value, line.number, "tag");
        // 0 to 4294967295 pass; 4294967296 and negative numbers are errors.
        if (value < 0 || static_cast<std::uint64_t>(value) > kMaxTag) {
            throw ScriptError(line.number, "a tag is a 32-bit number");
        }
        tag = static_cast<std::uint64_t>(value);
    }
    return {message, tag};
}

// Splits at the first backslash: HKCU\Software\X gives the root HKCU and the path Software\X. A
// root alone gives an empty path.
RegistryKeyName ReadRegistryKey(const ScriptLine& line, std::size_t index) {
    const std::string& key = Word(line, index);
    const auto slash = key.find('\\');
    // Without a backslash `slash` is npos, and substr then takes the whole key as the root.
    const std::string root = key.substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : key.substr(slash + 1);
    // Long and short names both come out as the short one, so callers compare a single spelling.
    // Upper case is required: hkcu reaches the error below.
    if (root == "HKCU" || root == "HKEY_CURRENT_USER") {
        return {"HKCU", path};
    }
    if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE") {
        return {"HKLM", path};
    }
    if (root == "HKDD" || root == "HKEY_DYN_DATA") {
        return {"HKDD", path};
    }
    throw ScriptError(line.number, "a registry key starts with HKCU, HKLM or HKDD");
}

Verdict JudgeRegistry(const ScriptLine& line, const std::optional<std::string>& value) {
    const std::string& name = Word(line, 3);
    // An empty optional means there is no such value. A value with an empty text does exist: it
    // fails `noreg` and can satisfy `reg` with "".
    if (Word(line, 1) == "noreg") {
        return {!value, "no value " + name, value ? Quoted(*value) : ""};
    }
    const std::string& wanted = Word(line, 4);
    return {value && *value == wanted, name + " = " + Quoted(wanted),
            value ? Quoted(*value) : "no value"};
}

Verdict JudgeItems(const ScriptLine& line, const std::vector<std::string>& items, int selected) {
    if (Word(line, 1) == "selected") {
        // Any index outside the list, -1 included, counts as no selection.
        const std::string seen = selected >= 0 && selected < static_cast<int>(items.size())
                                     ? Quoted(items[static_cast<std::size_t>(selected)])
                                     : "no selection";
        // Both sides are compared in quotes, so the unquoted "no selection" cannot equal a wanted
        // text, not even an item of that very name.
        return {seen == Quoted(Word(line, 3)), "selected " + Quoted(Word(line, 3)), seen};
    }
    std::vector<std::string> wanted;
    for (std::size_t i = 3; i < line.words.size(); ++i) {
        wanted.push_back(line.words[i].text);
    }
    // Number and order of the items count: "A" "B" does not match a box holding B, A. With no
    // words after the ID the check asks for an empty box.
    return {items == wanted, "items " + JoinQuoted(wanted), JoinQuoted(items)};
}

Verdict JudgeMessageBox(const ScriptLine& line, std::span<const MessageBoxSeen> boxes, bool shown) {
    if (Word(line, 1) == "nomsgbox") {
        // With a text on the line other boxes may be open; without one, any open box fails the
        // check.
        if (line.words.size() > 2) {
            const std::string& text = Word(line, 2);
            const bool found =
                std::any_of(boxes.begin(), boxes.end(),
                            [&](const MessageBoxSeen& box) { return box.text == text; });
            return {!found, "no message box " + Quoted(text), "one"};
        }
        return {boxes.empty(), "no message box",
                boxes.empty() ? "" : "message box " + Quoted(boxes.back().text)};
    }
    const std::string& text = Word(line, 2);
    if (boxes.empty()) {
        return {false, "message box " + Quoted(text), "none"};
    }
    // The top box alone is judged, so the wanted text in a box beneath it does not pass.
    const MessageBoxSeen& box = boxes.back();
    bool hasIcon = false;
    bool hasCaption = false;
    const std::string icon = Option(line, 3, "icon", &hasIcon);
    const std::string caption = Option(line, 3, "caption", &hasCaption);
    // A box with the right text still fails while it is not the active window; `seen` then says
    // so, since the texts alone would look equal.
    const bool ok = shown && box.text == text && (!hasIcon || IconName(box.type) == icon) &&
                    (!hasCaption || box.caption == caption);
    return {ok,
            "message box " + Quoted(text) + (hasIcon ? " icon=" + icon : "") +
                (hasCaption ? " caption=" + Quoted(caption) : ""),
            "message box " + Quoted(box.text) + " icon=" + IconName(box.type) +
                " caption=" + Quoted(box.caption) + (shown ? "" : " (not the active window)")};
}

Verdict JudgeMenu(const ScriptLine& line, const std::optional<MenuSeen>& menu, bool trayIcon) {
    const std::string& what = Word(line, 1);
    if (what == "tray") {
        const std::string& state = Word(line, 2);
        // A misspelled state has to be an error: the comparison below would treat `icno` like
        // `none` and pass when there is no icon.
        if (state != "icon" && state != "none") {
            throw ScriptError(line.number, "expect tray takes icon or none");
        }
        return {trayIcon == (state == "icon"), "tray " + state, trayIcon ? "icon" : "none"};
    }
    const std::string open = menu ? "menu " + std::to_string(menu->resource) : "";
    if (what == "nomenu") {
        return {!menu, "no menu", open};
    }
    if (what == "menu") {
        const int id = Number(line, 2, "menu");
        return {menu && static_cast<int>(menu->resource) == id, "menu " + std::to_string(id),
                menu ? open : "no menu"};
    }
    // menuitem ID enabled|greyed
    const int id = Number(line, 2, "menu item");
    const std::string& state = Word(line, 3);
    if (state != "enabled" && state != "greyed") {
        throw ScriptError(line.number, "a menu item is enabled or greyed");
    }
    // Starts as the reason for a failure and is replaced when the item is found. `state` can be
    // nothing but enabled or greyed by now, so neither starting text can equal it.
    std::string seen = menu ? "no item " + std::to_string(id) : "no menu";
    if (menu) {
        for (const MenuSeen::Item& item : menu->items) {
            // A separator with the same id does not count as the item.
            if (static_cast<int>(item.id) == id && !item.separator) {
                seen = item.greyed ? "greyed" : "enabled";
            }
        }
    }
    return {seen == state, "menu item " + std::to_string(id) + " " + state, seen};
}

Verdict JudgeShell(const ScriptLine& line, std::span<const ShellCallSeen> calls) {
    const bool none = Word(line, 1) == "noshell";
    const bool startedOnly =
        none ? EndsWithStarted(line, 2, "expect noshell [started]")
             : EndsWithStarted(line, 4, "expect shell \"VERB\" \"FILE\" [started]");
    // Without `started` every call counts; with it, just those that started something. So `expect
    // noshell started` passes after a call that started nothing, while plain `expect noshell`
    // fails.
    auto counts = [startedOnly](const ShellCallSeen& call) { return call.started || !startedOnly; };
    std::string seen;
    // Lists calls that do not count as well, marked as such, so the report shows why a launch that
    // seems to match was not accepted.
    for (const ShellCallSeen& call : calls) {
        seen += (seen.empty() ? "" : ", ") + Quoted(call.verb) + " " + Quoted(call.file) +
                (call.started ? "" : " (nothing started)");
    }
    seen = seen.empty() ? "none" : seen;
    const std::string started = startedOnly ? " started" : "";
    if (none) {
        return {std::none_of(calls.begin(), calls.end(), counts), "no shell launch" + started,
                seen};
    }
    const std::string& verb = Word(line, 2);
    const std::string& file = Word(line, 3);
    const bool found = std::any_of(calls.begin(), calls.end(), [&](const ShellCallSeen& call) {
        return counts(call) && call.verb == verb && call.file == file;
    });
    return {found, "shell " + Quoted(verb) + " " + Quoted(file) + started, seen};
}

Verdict JudgeFile(const ScriptLine& line, machine::Drives& drives, std::uint32_t codePage) {
    const std::string path = Word(line, 2);
    // The drives are asked with the path in the program's encoding, while the report keeps the
    // line's own UTF-8 spelling.
    const std::string programPath = FromUtf8(path, codePage);
    auto content = drives.ReadFileBytes(programPath);
    if (Word(line, 1) == "nofile") {
        return {!content, "no file " + Quoted(path), "one"};
    }
    if (!content) {
        return {false, "file " + Quoted(path), "none"};
    }
    bool ok = true;
    std::string seen;
    bool present = false;
    const std::string text = Option(line, 3, "text", &present);
    if (present) {
        ok = ToUtf8(*content, codePage) == text;
        seen += " text " + Quoted(ToUtf8(*content, codePage));
    }
    const std::string mtime = Option(line, 3, "mtime", &present);
    if (present) {
        // A file without a known time is judged as time 0 and reported as 1970-01-01T00:00:00.
        const std::string stamp = UtcStamp(drives.FileModifiedTime(programPath).value_or(0));
        ok = ok && stamp == mtime;
        seen += " mtime " + stamp;
    }
    return {ok, "file " + Quoted(path) + " as given", "file" + seen};
}

Verdict JudgeDebug(const ScriptLine& line, std::span<const std::string> strings) {
    const std::string& wanted = Word(line, 2);
    // Whole strings are compared: a debug string "abc" does not satisfy `expect debug "ab"`.
    const bool found = std::find(strings.begin(), strings.end(), wanted) != strings.end();
    return {found, "debug " + Quoted(wanted), found ? "" : "none since the last check"};
}

} // namespace frontend
