/*
 * Binds every scenario line to the functions that carry it out, by way of one constant table. A
 * caller passes a parsed line to the lookup, gets back a row and calls through the member pointer
 * for its own ground; when the lookup gives null, the thrower at the end words the script error.
 * Rows live in static storage, so a returned pointer stays valid for the whole run. The order of
 * rows does not affect the lookup as long as no name occurs twice, because a two-word match is
 * taken at once and a one-word match is held back as the fallback.
 */
#include "frontend/scenario/ScenarioVerbs.h"

#include "frontend/scenario/ScenarioRunner.h"
#include "frontend/scenario/WineScenario.h"

#include <string>

namespace frontend {

namespace {

// Goes into the `wineSkip` column of rows with a null Wine handler. WineScenario::Execute prints
// it at the end of the SKIP line, after the line's first words, so it is worded as a reason and
// has no full stop.
constexpr std::string_view kHostGround = "the host machine is a ground of its own";
// Shared by the `mouse` and `hover` rows; `expect at` words its own reason, since it checks rather
// than drives.
constexpr std::string_view kNoScreenPoints = "screen points and hovering are not driven under Wine";

} // namespace

// A friend of both grounds, so that the table can name their handlers.
struct ScenarioVerbTable {
    using R = ScenarioRunner;
    using W = WineScenario;
    using K = VerbKind;
    // Declared without a length: the definition below takes it from its rows, so ScenarioVerbs has
    // to stand after that definition, where the array can become a span. Rows keep a pattern that
    // callers rely on. A null `wine` goes with a text in `wineSkip`; a check that Wine can judge
    // has W::Expect as its handler and the judging function in `wineCheck`; rows of other kinds
    // leave `wineCheck` null.
    static const ScenarioVerb kVerbs[];
};

// clang-format off
const ScenarioVerb ScenarioVerbTable::kVerbs[] = {
    // Set-up: the machine.
    {"machine", "os=95|98|me|2000|xp|vista lang=en|zh-tw|zh-cn", K::Setup,
     &R::SetupLine, &W::SetupLine, nullptr, {}, "the PC: its system and language"},
    {"disk", "NAME serial=XXXXXXXX [units=1|2] [letters=E,F] [password=\"…\"] [hint=\"…\"] "
             "[failed=N] [locked=yes|no]", K::Setup,
     &R::SetupLine, &W::SetupLine, nullptr, {}, "a disk of the supported kind, not yet plugged"},
    {"drive", "X: fixed|cdrom|network|removable", K::Setup,
     &R::SetupLine, &W::SetupLine, nullptr, {}, "another drive"},
    {"cwd", "\"PATH\"", K::Setup,
     &R::SetupLine, &W::SetupLine, nullptr, {}, "the working directory of the program"},
    {"file", "\"PATH\" [mtime=YYYY-MM-DDTHH:MM:SS] [text=\"…\"]", K::Setup,
     &R::SetupLine, &W::SetupLine, nullptr, {}, "a file on a present drive"},
    {"reg", "\"KEY\" NAME \"TEXT\"", K::Setup,
     &R::SetupLine, &W::SetupLine, nullptr, {}, "a REG_SZ value"},
    {"plug", "NAME", K::Setup,
     &R::SetupLine, &W::SetupLine, nullptr, {}, "attach a disk"},
    {"unplug", "NAME", K::Setup,
     &R::SetupLine, &W::SetupLine, nullptr, {}, "detach a disk"},
    {"replug", "NAME", K::Setup,
     &R::SetupLine, &W::SetupLine, nullptr, {}, "detach a disk and attach it again"},
    {"fault", "NAME opcode=0xNN [count=N] [after=N] kind=fail|noanswer|garbage|unplug", K::Setup,
     &R::SetupLine, &W::SetupLine, nullptr, {}, "its next commands with this opcode go wrong"},
    // The host machine over a fake host.
    {"host", "[lang=en|zh-tw|zh-cn]", K::Host,
     &R::HostLine, nullptr, nullptr, kHostGround, "the machine is the host machine"},
    {"host disk", "NAME serial=… [disk options] [bus=usb|sata] [denied]", K::Host,
     &R::HostLine, nullptr, nullptr, kHostGround, "a disk attached to the fake host"},
    {"host plug", "NAME", K::Host,
     &R::HostLine, nullptr, nullptr, kHostGround, "udev tells of a disk plugged in"},
    {"host unplug", "NAME", K::Host,
     &R::HostLine, nullptr, nullptr, kHostGround, "udev tells of a disk pulled out"},
    // Running and input.
    {"start", "", K::Start,
     &R::Start, &W::Start, nullptr, {}, "start the program as a new process"},
    {"wait", "MS", K::Input,
     &R::WaitLine, &W::WaitLine, nullptr, {}, "let MS milliseconds pass"},
    {"click", "ID", K::Input,
     &R::ClickLine, &W::ClickLine, nullptr, {}, "click control ID of the active window"},
    {"mouse", "X Y left|right|double|move|down|up", K::Input,
     &R::MouseLine, nullptr, nullptr, kNoScreenPoints, "raw mouse input at a screen point"},
    {"hover", "ID", K::Input,
     &R::HoverLine, nullptr, nullptr, kNoScreenPoints, "the pointer moves over a control"},
    {"type", "ID \"TEXT\"", K::Input,
     &R::TypeLine, &W::TypeLine, nullptr, {}, "type a text into edit ID"},
    {"key", "enter|escape|tab|alt+f4", K::Input,
     &R::KeyLine, &W::KeyLine, nullptr, {}, "a key to the active window"},
    {"select", "ID \"TEXT\"", K::Input,
     &R::SelectLine, &W::SelectLine, nullptr, {}, "pick a combo-box item"},
    {"tray", "right|left|dblclick", K::Input,
     &R::TrayLine, &W::TrayLine, nullptr, {}, "the mouse on the notification-area icon"},
    {"menu", "ID", K::Input,
     &R::MenuLine, &W::MenuLine, nullptr, {}, "choose an item of the open pop-up menu"},
    {"sysmenu", "about|minimize|close", K::Input,
     &R::SysMenuLine, &W::SysMenuLine, nullptr, {}, "a system-menu command"},
    {"ok", "", K::Input,
     &R::OkLine, &W::OkLine, nullptr, {}, "press OK on the open message box"},
    {"command", "ID", K::Input,
     &R::CommandMessageLine, &W::CommandMessageLine, nullptr, {}, "WM_COMMAND to the main window"},
    {"pclock", "closed|open [tag=N]", K::Input,
     &R::PcLockLine, &W::PcLockLine, nullptr, {}, "the PC-lock tool's message"},
    // Checks.
    {"expect at", "X Y \"CAPTION\"", K::Check,
     &R::ExpectWindowAt, nullptr, nullptr, "screen points are not checked under Wine",
     "the window on top at a screen point"},
    {"expect window", "\"CAPTION\" [hidden|offscreen]", K::Check,
     &R::ExpectWindow, &W::Expect, &W::WindowCheck, {}, "a window of the program"},
    {"expect nowindow", "\"CAPTION\"", K::Check,
     &R::ExpectWindow, &W::Expect, &W::WindowCheck, {}, "no window of the program"},
    {"expect active", "\"CAPTION\"", K::Check,
     &R::ExpectWindow, &W::Expect, &W::WindowCheck, {}, "the active window"},
    {"expect text", "ID \"TEXT\"", K::Check,
     &R::ExpectControl, &W::Expect, &W::ControlCheck, {}, "a control's text"},
    {"expect enabled", "ID", K::Check,
     &R::ExpectControl, &W::Expect, &W::ControlCheck, {}, "a control is enabled"},
    {"expect disabled", "ID", K::Check,
     &R::ExpectControl, &W::Expect, &W::ControlCheck, {}, "a control is disabled"},
    {"expect visible", "ID", K::Check,
     &R::ExpectControl, &W::Expect, &W::ControlCheck, {}, "a control is visible"},
    {"expect hidden", "ID", K::Check,
     &R::ExpectControl, &W::Expect, &W::ControlCheck, {}, "a control is hidden"},
    {"expect nocontrol", "ID", K::Check,
     &R::ExpectControl, &W::Expect, &W::ControlCheck, {}, "no such control"},
    {"expect focus", "ID", K::Check,
     &R::ExpectControl, &W::Expect, &W::ControlCheck, {}, "a control has the focus"},
    {"expect bitmap", "ID N", K::Check,
     &R::ExpectControl, nullptr, nullptr,
     "a skinned button's images are the class library's own state", "a bitmap button's images"},
    {"expect items", "ID \"A\" \"B\" …", K::Check,
     &R::ExpectItems, &W::Expect, &W::ItemsCheck, {}, "a combo box's items"},
    {"expect selected", "ID \"TEXT\"", K::Check,
     &R::ExpectItems, &W::Expect, &W::ItemsCheck, {}, "a combo box's selected item"},
    {"expect msgbox", "\"TEXT\" [icon=hand|exclamation|asterisk] [caption=\"…\"]", K::Check,
     &R::ExpectMsgBox, &W::Expect, &W::MessageBoxCheck, {}, "the open message box"},
    {"expect nomsgbox", "[\"TEXT\"]", K::Check,
     &R::ExpectMsgBox, &W::Expect, &W::MessageBoxCheck, {}, "no (such) message box"},
    {"expect menu", "N", K::Check,
     &R::ExpectMenu, &W::Expect, &W::MenuCheck, {}, "the open pop-up menu"},
    {"expect menuitem", "ID enabled|greyed", K::Check,
     &R::ExpectMenu, &W::Expect, &W::MenuCheck, {}, "an item of the open pop-up menu"},
    {"expect nomenu", "", K::Check,
     &R::ExpectMenu, &W::Expect, &W::MenuCheck, {}, "no pop-up menu"},
    {"expect tray", "icon|none", K::Check,
     &R::ExpectMenu, &W::Expect, &W::MenuCheck, {}, "the notification-area icon"},
    {"expect reg", "\"KEY\" NAME \"TEXT\"", K::Check,
     &R::ExpectReg, &W::Expect, &W::RegistryCheck, {}, "a registry value"},
    {"expect noreg", "\"KEY\" NAME", K::Check,
     &R::ExpectReg, &W::Expect, &W::RegistryCheck, {}, "no such registry value"},
    {"expect disk", "NAME locked|unlocked|nopassword [hint=\"…\"] [failed=N] [password=\"…\"]",
     K::Check, &R::ExpectDisk, &W::Expect, &W::DiskCheck, {}, "the controller's own state"},
    {"expect shell", "\"VERB\" \"FILE\" [started]", K::Check,
     &R::ExpectShell, &W::Expect, &W::ShellCheck, {}, "a ShellExecute call"},
    {"expect noshell", "[started]", K::Check,
     &R::ExpectShell, &W::Expect, &W::ShellCheck, {}, "no ShellExecute call"},
    {"expect host", "NAME opcodes [0xNN …]", K::Check,
     &R::ExpectHost, nullptr, nullptr, kHostGround, "the opcodes that reached a host's disk"},
    {"expect file", "\"PATH\" [mtime=…] [text=\"…\"]", K::Check,
     &R::ExpectFile, &W::Expect, &W::FileCheck, {}, "a file"},
    {"expect nofile", "\"PATH\"", K::Check,
     &R::ExpectFile, &W::Expect, &W::FileCheck, {}, "no such file"},
    {"expect debug", "\"TEXT\"", K::Check,
     &R::ExpectDebug, &W::Expect, &W::DebugCheck, {}, "a debug string since the last check"},
    {"expect running", "", K::Check,
     &R::ExpectProcess, &W::Expect, &W::ProcessCheck, {}, "the process that changed last runs"},
    {"expect exited", "[CODE]", K::Check,
     &R::ExpectProcess, &W::Expect, &W::ProcessCheck, {}, "the process that changed last ended"},
};
// clang-format on

std::span<const ScenarioVerb> ScenarioVerbs() {
    // The span takes its length from the array, so a new row is seen by each loop over the table
    // without a count or an end marker to keep up to date.
    return ScenarioVerbTable::kVerbs;
}

// One pass compares every row with both the first word and the first two words. `expect window
// "Main"` is looked up as "expect" and "expect window" and returns the second. `wait 500` is
// looked up as "wait" and "wait 500"; no row has the longer name, so the loop runs to its end and
// the `wait` row is returned.
const ScenarioVerb* FindScenarioVerb(const machine::ScriptLine& line) {
    // A line without words has no command to compare, so this has to come before Command() is
    // read.
    if (line.IsEmpty()) {
        return nullptr;
    }
    const std::string& command = line.Command();
    // The table writes its two-word names with a single space, so the words are joined the same
    // way. A line of one word leaves this empty, which switches the two-word comparison off.
    const std::string two = line.words.size() > 1 ? command + " " + line.words[1].text : "";
    const ScenarioVerb* one = nullptr;
    for (const ScenarioVerb& verb : ScenarioVerbs()) {
        // The longer name wins at once, wherever its row stands in the table.
        if (!two.empty() && verb.name == two) {
            return &verb;
        }
        if (verb.name == command) {
            // Kept instead of returned, because the two-word row may still follow: `host` stands
            // before `host disk`, and a return here would give `host disk A` the row of plain
            // `host`.
            one = &verb;
        }
    }
    // There is no row named plain `expect`, so a misspelled check such as `expect widow` ends up
    // null. A misspelled word after `host` still finds the `host` row and is left to that row's
    // handler.
    return one;
}

// Meant to be called after FindScenarioVerb gave null for a line that is not empty. It does not
// consult the table again, so whatever line it gets is reported as unknown. All three ways through
// it throw, which is what [[noreturn]] promises to the callers.
void ThrowUnknownLine(const machine::ScriptLine& line) {
    const std::string& command = line.Command();
    // For other verbs the first word is the one to report. `expect` is itself a known word, so a
    // wrong check has to be named by its second word.
    if (command != "expect") {
        throw machine::ScriptError(line.number, "unknown line '" + command + "'");
    }
    // A bare `expect` arrives here too, as no row carries that name alone; the test also keeps
    // words[1] below inside the line.
    if (line.words.size() < 2) {
        throw machine::ScriptError(line.number, "'expect' needs more words");
    }
    // For `expect widow "A"` this reads "unknown check 'widow'".
    throw machine::ScriptError(line.number, "unknown check '" + line.words[1].text + "'");
}

} // namespace frontend
