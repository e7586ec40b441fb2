// The `expect` lines on the Wine ground: windows and controls as the driver program reads
// them from Wine, message boxes, menus, the icon and ShellExecute as the program's calls
// showed them, the registry as Wine has it, the disks as the machine's controllers hold
// them. Each check waits a bounded time for Wine to get there, since input reaches the
// program asynchronously.
#include "frontend/scenario/WineScenario.h"

#include "frontend/common/TextCodec.h"
#include "frontend/scenario/ScenarioVerbs.h"
#include "frontend/scenario/ScenarioVerdicts.h"
#include "platform/machine/Machine.h"

#include <algorithm>
#include <chrono>

namespace frontend {

using machine::ScriptError;
using machine::ScriptLine;

namespace {

// Counted again from each later disk request, so it limits the quiet time after the last one and
// not the whole wait.
constexpr std::chrono::milliseconds kCheckPatience{5000};
// The program's longest wait of its own on a disk is ten seconds.
constexpr std::chrono::milliseconds kBusyPatienceLimit{20000};
// The Win32 style bit ES_PASSWORD. The same bit means other things in other window classes, so it
// counts only together with the class name Edit.
constexpr unsigned kEsPassword = 0x20;

} // namespace

// The later of the two times gets the patience, and the limit counts from the start alone. With
// the start at 0 s, a last request at 3 s gives 8 s; one at 18 s would give 23 s and is cut to 20
// s. A request from before the check changes nothing, as the start is then the later time.
std::chrono::steady_clock::time_point
CheckDeadline(std::chrono::steady_clock::time_point start,
              std::chrono::steady_clock::time_point lastDiskRequest) {
    return std::min(std::max(start, lastDiskRequest) + kCheckPatience, start + kBusyPatienceLimit);
}

// Runs the check once before it looks at the clock, then again after each 100 ms of serving the
// link, until it passes or the deadline is over. A check may therefore run many times for one line
// and must change lasting state only when it passes. The deadline is worked out anew each round
// from the current m_lastDiskRequest. Only the last verdict is counted and printed.
void WineScenario::Expect(const ScriptLine& line) {
    const auto check = FindScenarioVerb(line)->wineCheck;
    const auto start = std::chrono::steady_clock::now();
    Verdict outcome = (this->*check)(line);
    while (!outcome.ok &&
           std::chrono::steady_clock::now() < CheckDeadline(start, m_lastDiskRequest)) {
        m_server->ServeFor(std::chrono::milliseconds(100));
        outcome = (this->*check)(line);
    }
    if (outcome.ok) {
        ++m_nPassed;
        return;
    }
    ++m_nFailed;
    m_out << "FAIL line " << line.number << ": expected " << outcome.expected << ", saw "
          << outcome.seen << "\n";
}

Verdict WineScenario::WindowCheck(const ScriptLine& line) {
    const std::string& what = Word(line, 1);
    const std::string caption = Word(line, 2);
    if (what == "active") {
        auto w = Driver(line, "active");
        const std::string seen =
            w.size() >= 3 && w[0] == "ok" ? Quoted(Utf8(LinkUnhex(w[2]))) : "no active window";
        return {seen == Quoted(caption), "active " + Quoted(caption), seen};
    }
    auto w = Driver(line, "windows");
    // hwnd visible enabled left top right bottom class caption
    constexpr std::size_t kFields = 9;
    std::optional<std::string> state;
    std::string where;
    // Word 0 is the status, so records start at word 1 and an incomplete one at the end is
    // ignored. A reply of 19 words holds two records, at 1 and 10.
    for (std::size_t i = 1; i + kFields <= w.size() + 1 && i + kFields - 1 < w.size();
         i += kFields) {
        if (Utf8(LinkUnhex(w[i + 8])) != caption) {
            continue;
        }
        const bool visible = w[i + 1] == "1";
        const long right = std::stol(w[i + 5]);
        const long bottom = std::stol(w[i + 6]);
        const long left = std::stol(w[i + 3]);
        const long top = std::stol(w[i + 4]);
        // Some part must lie right of and below the origin, and the corner must not be far out. A
        // window with left -1200 and right 100 counts as offscreen although its right edge is past
        // 0.
        const bool onScreen = right > 0 && bottom > 0 && left < 4096 && top < 4096 && left > -1000;
        state = !visible ? "hidden" : onScreen ? "on screen" : "offscreen";
        where = " at " + std::to_string(left) + "," + std::to_string(top);
        // Several windows can share a caption. A hidden one is kept only until a visible one turns
        // up, so it cannot mask the window the user would see.
        if (*state != "hidden") {
            break;
        }
    }
    if (what == "nowindow") {
        // A hidden window still counts as existing here, so this passes only when no window has
        // the caption.
        return {!state.has_value(), "no window " + Quoted(caption), "one"};
    }
    const std::string wanted = line.words.size() > 3 ? Word(line, 3) : "on screen";
    if (wanted != "on screen" && wanted != "hidden" && wanted != "offscreen") {
        // A wrong word is an error in the script, thrown at once, since waiting could not make it
        // pass.
        throw ScriptError(line.number, "a window is on screen, hidden or offscreen");
    }
    // An empty state equals no wanted word, so a missing window fails even when "hidden" is
    // expected.
    return {state == wanted, "window " + Quoted(caption) + " " + wanted,
            state.value_or("none") + where};
}

// Asks the driver once for all properties of the control and judges the one the line names. A
// reply that is not ok or is too short means there is no such control: "nocontrol" passes on it,
// and every other word fails until a later try finds the control.
Verdict WineScenario::ControlCheck(const ScriptLine& line) {
    const std::string& what = Word(line, 1);
    const std::string id = Word(line, 2);
    const std::string name = "control " + id;
    auto w = Driver(line, "control " + id);
    // ok enabled visible focused style class text
    const bool exists = w.size() >= 7 && w[0] == "ok";
    if (what == "nocontrol") {
        return {!exists, "no " + name, "one"};
    }
    if (!exists) {
        return {false, name + " " + what, "no such control"};
    }
    if (what == "text") {
        const std::string text = Utf8(LinkUnhex(w[6]));
        const std::string& wanted = Word(line, 3);
        // The whole text is compared either way; for a password field only the wording of the
        // verdict differs, with Characters in place of Quoted.
        const bool password = (std::stoul(w[4]) & kEsPassword) != 0 && LinkUnhex(w[5]) == "Edit";
        if (password) {
            return {text == wanted, name + " text (" + Characters(wanted) + ")", Characters(text)};
        }
        return {text == wanted, name + " text " + Quoted(wanted), Quoted(text)};
    }
    if (what == "enabled" || what == "disabled") {
        const bool enabled = w[1] == "1";
        return {enabled == (what == "enabled"), name + " " + what,
                enabled ? "enabled" : "disabled"};
    }
    if (what == "visible" || what == "hidden") {
        const bool visible = w[2] == "1";
        return {visible == (what == "visible"), name + " " + what, visible ? "visible" : "hidden"};
    }
    // focus
    if (w[3] == "1") {
        // The texts can stay empty because Expect prints them only for a failed verdict.
        return {true, "", ""};
    }
    auto f = Driver(line, "focus");
    return {false, name + " focused",
            f.size() >= 2 && f[0] == "ok" ? "focus on control " + f[1] : "no focus"};
}

// After the status come a signed number, handed to JudgeItems beside the list, and then the items.
// A reply of just two words is thus an empty list and not a missing control.
Verdict WineScenario::ItemsCheck(const ScriptLine& line) {
    auto w = Driver(line, "items " + Word(line, 2));
    if (w.size() < 2 || w[0] != "ok") {
        return {false, "combo box " + Word(line, 2), "no such control"};
    }
    std::vector<std::string> items;
    for (std::size_t i = 2; i < w.size(); ++i) {
        items.push_back(Utf8(LinkUnhex(w[i])));
    }
    return JudgeItems(line, items, std::stoi(w[1]));
}

Verdict WineScenario::MessageBoxCheck(const ScriptLine& line) {
    std::vector<MessageBoxSeen> boxes;
    for (const auto& [order, box] : m_boxes) {
        boxes.push_back({Utf8(box.caption), Utf8(box.text), box.type});
    }
    // The box must be on the screen too, not only asked for.
    bool shown = true;
    // m_boxes is ordered by opening, so its last entry is the newest box. The driver gets the
    // caption and text in the program's own bytes, not the UTF-8 made for the verdict.
    if (Word(line, 1) == "msgbox" && !m_boxes.empty()) {
        const MessageBoxCall& last = m_boxes.rbegin()->second;
        auto box = Driver(line, "box " + LinkHex(last.caption) + " " + LinkHex(last.text));
        shown = !box.empty() && box[0] == "ok";
    }
    return JudgeMessageBox(line, boxes, shown);
}

// Judges only what the program's calls have left in m_menu and m_tray; the driver is not asked.
Verdict WineScenario::MenuCheck(const ScriptLine& line) {
    return JudgeMenu(line, m_menu, m_tray.has_value());
}

Verdict WineScenario::RegistryCheck(const ScriptLine& line) {
    const RegistryKeyName key = ReadRegistryKey(line, 2);
    const std::string& name = Word(line, 3);
    auto w = Driver(line, "regget " + key.root + " " + LinkHex(ProgramText(key.path)) + " " +
                              LinkHex(ProgramText(name)));
    std::optional<std::string> value;
    if (w.size() >= 3 && w[0] == "ok") {
        std::string bytes = LinkUnhex(w[2]);
        // Terminating zeros are not part of the text: "abc" followed by one zero byte becomes
        // "abc". A value of zeros alone becomes an empty string, which still differs from a value
        // that is not there.
        while (!bytes.empty() && bytes.back() == '\0') {
            bytes.pop_back();
        }
        value = Utf8(bytes);
    }
    return JudgeRegistry(line, value);
}

// Reads the controller in this process, without a question to Wine. An unknown disk name ends the
// check with a script error instead of waiting.
Verdict WineScenario::DiskCheck(const ScriptLine& line) {
    const std::string& name = Word(line, 2);
    auto* disk = M().FindDisk(name);
    if (disk == nullptr) {
        throw ScriptError(line.number, "no disk named " + name);
    }
    const Verdict verdict = JudgeDisk(line, Word(line, 3), disk->Controller(), M().Lang().codePage);
    return {verdict.ok, "disk " + name + " " + verdict.expected, verdict.seen};
}

// Judges only the calls after the mark m_shellSeen. With a mark of 2 and three calls recorded,
// only the third is judged; a pass moves the mark to 3.
Verdict WineScenario::ShellCheck(const ScriptLine& line) {
    std::vector<ShellCallSeen> calls;
    for (std::size_t i = std::min(m_shellSeen, m_shell.size()); i < m_shell.size(); ++i) {
        calls.push_back({m_shell[i].verb, Utf8(m_shell[i].file), m_shell[i].started});
    }
    const Verdict verdict = JudgeShell(line, calls);
    // Checked again until it holds: the calls count as seen once it does.
    if (verdict.ok) {
        m_shellSeen = m_shell.size();
    }
    return verdict;
}

Verdict WineScenario::FileCheck(const ScriptLine& line) {
    // Drive C: is the prefix's own; the machine's other drives are Wine's too.
    const bool onC = machine::Drives::DriveLetterOf(Word(line, 2)) == 'C';
    return JudgeFile(line, onC ? *m_wineDriveC : M().GetDrives(), M().Lang().codePage);
}

// Works with a mark like ShellCheck. A failed try leaves it in place, so the next try judges the
// same lines together with those that have arrived since.
Verdict WineScenario::DebugCheck(const ScriptLine& line) {
    std::vector<std::string> since;
    for (std::size_t i = std::min(m_debugSeen, m_debug.size()); i < m_debug.size(); ++i) {
        since.push_back(Utf8(m_debug[i]));
    }
    const Verdict verdict = JudgeDebug(line, since);
    if (verdict.ok) {
        m_debugSeen = m_debug.size();
    }
    return verdict;
}

// If process 8 runs since time 100 and process 12 exited at 200, 12 is meant; once 12 is in
// seenExits, 8 is. When only seen exits are left, the latest of them is meant again. On equal
// times the later entry in the list wins.
const WineProcess* MeantProcess(std::span<const WineProcess> processes,
                                const std::set<unsigned long>& seenExits) {
    const auto later = [](const WineProcess* best, const WineProcess& p) {
        return best == nullptr || p.changed >= best->changed ? &p : best;
    };
    const WineProcess* latest = nullptr;
    const WineProcess* latestUnseen = nullptr;
    for (const WineProcess& process : processes) {
        latest = later(latest, process);
        if (process.running || !seenExits.contains(process.pid)) {
            latestUnseen = later(latestUnseen, process);
        }
    }
    return latestUnseen != nullptr ? latestUnseen : latest;
}

Verdict WineScenario::ProcessCheck(const ScriptLine& line) {
    if (!m_bStarted) {
        return {false, Word(line, 1), "no process started"};
    }
    // ok, then PID running|CODE TIME for each process
    auto w = Driver(line, "processes");
    std::vector<WineProcess> processes;
    for (std::size_t i = 1; i + 2 < w.size(); i += 3) {
        WineProcess process;
        process.pid = std::stoul(w[i]);
        process.running = w[i + 1] == "running";
        process.exitCode = process.running ? 0 : std::stoul(w[i + 1]);
        process.changed = std::stoull(w[i + 2]);
        processes.push_back(process);
    }
    const WineProcess* meant = MeantProcess(processes, m_seenExits);
    if (meant == nullptr) {
        return {false, Word(line, 1), "no process"};
    }
    const std::string seen =
        meant->running ? "running" : "exited " + std::to_string(meant->exitCode);
    Verdict verdict;
    if (Word(line, 1) == "running") {
        verdict = {meant->running, "running", seen};
    } else if (line.words.size() > 2) {
        // Compared as text, so the script must write the code as std::to_string does: "03" does
        // not match exit code 3.
        const std::string wanted = "exited " + Word(line, 2);
        verdict = {seen == wanted, wanted, seen};
    } else {
        verdict = {!meant->running, "exited", seen};
    }
    // Goes to m_exitsSeenNow and not to m_seenExits, so that a following `expect exited 0` in the
    // same run of checks still means the same process.
    if (verdict.ok && !meant->running) {
        m_exitsSeenNow.insert(meant->pid);
    }
    return verdict;
}

} // namespace frontend
