// The `expect` lines of a scenario.
#include "frontend/scenario/ScenarioRunner.h"

#include "frontend/common/TextCodec.h"
#include "frontend/scenario/HostScenario.h"
#include "frontend/scenario/ScenarioVerdicts.h"
#include "platform/machine/AsciiText.h"
#include "platform/mfc/afxdriver.h"
#include "platform/win32/driver.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

namespace frontend {

using machine::ScriptError;
using machine::ScriptLine;
namespace driver = win32::driver;

namespace {

// Needed beside the ES_PASSWORD test because the low style bits mean different things to different
// window classes. The buffer starts zeroed, so a failed call compares as an empty name, and a
// longer class name is cut but still differs from Edit.
bool IsEditControl(HWND control) {
    char className[16] = {};
    GetClassNameA(control, className, sizeof className);
    return machine::EqualsNoCase(className, "Edit");
}

// Any root other than the first two falls through to DynData, so the name has to be checked before
// it gets here.
machine::Hive HiveNamed(const std::string& root) {
    return root == "HKCU"   ? machine::Hive::CurrentUser
           : root == "HKLM" ? machine::Hive::LocalMachine
                            : machine::Hive::DynData;
}

// The program's windows that are not child controls: the top-level ones, and pop-up windows
// parented under another window (the main window while it hides in the notification area).
void AddPopupsUnder(HWND parent, std::vector<HWND>& out) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // A window without WS_CHILD is reported, but the walk goes down into child controls as
        // well, since a pop-up may hang under any of them.
        if ((GetWindowLongA(child, GWL_STYLE) & WS_CHILD) == 0) {
            out.push_back(child);
        }
        AddPopupsUnder(child, out);
    }
}

// Each top-level window is followed directly by the pop-ups below it. ExpectWindow takes the first
// caption that matches, so this order decides between windows of the same name.
std::vector<HWND> ProgramWindows() {
    std::vector<HWND> out;
    for (HWND hwnd : driver::TopLevelWindows()) {
        out.push_back(hwnd);
        AddPopupsUnder(hwnd, out);
    }
    return out;
}

} // namespace

// Handles three forms: `active` looks only at the active window, `nowindow` wants no window with
// the caption, and the plain form also judges where the window is.
void ScenarioRunner::ExpectWindow(const ScriptLine& line) {
    const std::string& what = Word(line, 1);
    const std::string caption = Word(line, 2);
    if (what == "active") {
        HWND active = ActiveWindow();
        const std::string seen = active ? Quoted(TextOf(active)) : "no active window";
        Check(line, active != nullptr && TextOf(active) == caption, "active " + Quoted(caption),
              seen);
        return;
    }
    HWND found = nullptr;
    for (HWND hwnd : ProgramWindows()) {
        if (TextOf(hwnd) == caption) {
            found = hwnd;
            break;
        }
    }
    // Visibility plays no part here: a window that is found but hidden still fails the line.
    if (what == "nowindow") {
        Check(line, found == nullptr, "no window " + Quoted(caption), "one");
        return;
    }
    const std::string state = line.words.size() > 3 ? Word(line, 3) : "";
    // A window that does not exist fails every wanted state, `hidden` included; only `nowindow`
    // accepts its absence.
    if (found == nullptr) {
        Check(line, false, "window " + Quoted(caption), "none");
        return;
    }
    RECT rect{};
    GetWindowRect(found, &rect);
    const bool visible = IsWindowVisible(found) != FALSE;
    // One shared pixel with the screen is enough. The right and bottom edges lie just outside the
    // window, so right = 0 is off the screen; on a screen 1024 wide, left = 1023 still counts and
    // left = 1024 does not.
    const bool onScreen = rect.right > 0 && rect.bottom > 0 &&
                          rect.left < GetSystemMetrics(SM_CXSCREEN) &&
                          rect.top < GetSystemMetrics(SM_CYSCREEN);
    // Hidden goes before position, so a hidden window is never called offscreen wherever its
    // rectangle lies.
    const std::string seen = !visible ? "hidden" : onScreen ? "on screen" : "offscreen";
    const std::string wanted = state.empty() ? "on screen" : state;
    // A misspelt state is an error in the script, not a failed check that would blame the program.
    if (wanted != "on screen" && wanted != "hidden" && wanted != "offscreen") {
        throw ScriptError(line.number, "a window is on screen, hidden or offscreen");
    }
    Check(line, seen == wanted, "window " + Quoted(caption) + " " + wanted, seen);
}

void ScenarioRunner::ExpectWindowAt(const ScriptLine& line) {
    const POINT point{Number(line, 2, "x"), Number(line, 3, "y")};
    const std::string caption = Word(line, 4);
    // What a person sees there: the window layer's own hit test, whatever the window's state.
    HWND hit = WindowFromPoint(point);
    // The hit may be a button or another child, whose text is not the caption, so the check climbs
    // to the window at the root.
    HWND top = hit != nullptr ? GetAncestor(hit, GA_ROOT) : nullptr;
    const std::string seen = top != nullptr ? Quoted(TextOf(top)) : "no window";
    Check(line, top != nullptr && TextOf(top) == caption,
          "at " + std::to_string(point.x) + "," + std::to_string(point.y) + " " + Quoted(caption),
          seen);
}

// Controls are looked up by id in the active window only. With no active window there is no
// control either: `nocontrol` then passes and every other form fails.
void ScenarioRunner::ExpectControl(const ScriptLine& line) {
    const std::string& what = Word(line, 1);
    const int id = Number(line, 2, "control id");
    HWND active = ActiveWindow();
    HWND control = active ? GetDlgItem(active, id) : nullptr;
    const std::string name = "control " + std::to_string(id);
    if (what == "nocontrol") {
        Check(line, control == nullptr, "no " + name, "one");
        return;
    }
    if (control == nullptr) {
        Check(line, false, name + " " + what, "no such control");
        return;
    }
    if (what == "text") {
        const std::string text = TextOf(control);
        const std::string& wanted = Word(line, 3);
        // What a password edit holds stays out of the transcript: its length says enough.
        if ((GetWindowLongA(control, GWL_STYLE) & ES_PASSWORD) != 0 && IsEditControl(control)) {
            // The real texts are compared and only the report is reduced to lengths. A wrong
            // password of the right length therefore fails although both sides of the report read
            // the same.
            Check(line, text == wanted, name + " text (" + Characters(wanted) + ")",
                  Characters(text));
        } else {
            Check(line, text == wanted, name + " text " + Quoted(wanted), Quoted(text));
        }
    } else if (what == "enabled" || what == "disabled") {
        const bool enabled = IsWindowEnabled(control) != FALSE;
        // One comparison serves both words: for `disabled` the right side is false, so a control
        // that is not enabled gives false == false and passes. The visible and hidden pair below
        // works the same way.
        Check(line, enabled == (what == "enabled"), name + " " + what,
              enabled ? "enabled" : "disabled");
    } else if (what == "visible" || what == "hidden") {
        const bool visible = IsWindowVisible(control) != FALSE;
        Check(line, visible == (what == "visible"), name + " " + what,
              visible ? "visible" : "hidden");
    } else if (what == "focus") {
        HWND focus = GetFocus();
        // `control` is not null at this point, so a missing focus can only fail the check.
        Check(line, focus == control, name + " focused",
              focus ? "focus on control " + std::to_string(GetDlgCtrlID(focus)) : "no focus");
    } else { // bitmap
        const int wanted = Number(line, 3, "bitmap");
        // Empty for a control that has no bitmap button images, which fails the check whatever
        // number is wanted. Only the image of the normal state is compared.
        auto images = afx::driver::BitmapButtonImagesOf(control);
        const std::string seen =
            images ? "bitmap " + std::to_string(images->normal) : "no bitmap button";
        Check(line, images && static_cast<int>(images->normal) == wanted,
              name + " bitmap " + std::to_string(wanted), seen);
    }
}

// Reads the list out of the combo box with the messages any program would use, then leaves the
// judgement to JudgeItems. The same method serves the check of the selected item.
void ScenarioRunner::ExpectItems(const ScriptLine& line) {
    const int id = Number(line, 2, "control id");
    HWND active = ActiveWindow();
    HWND combo = active ? GetDlgItem(active, id) : nullptr;
    if (combo == nullptr) {
        Check(line, false, "combo box " + std::to_string(id), "no such control");
        return;
    }
    std::vector<std::string> items;
    const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    // A failed count is CB_ERR, which is -1; it is raised to 0 and treated as an empty list.
    for (int i = 0; i < std::max(count, 0); ++i) {
        char item[512] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        items.push_back(Utf8(item));
    }
    // Asked for only when the line is about the selection. Otherwise -1 stands in, the same value
    // CB_GETCURSEL gives when nothing is selected.
    const int selected = Word(line, 1) == "selected"
                             ? static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0))
                             : -1;
    const Verdict verdict = JudgeItems(line, items, selected);
    Check(line, verdict.ok, verdict.expected, verdict.seen);
}

// Like the checks below, this copies what the driver recorded into plain values, has a Judge
// function compare them with the line, and passes the verdict to Check. The judging itself thus
// needs no window or driver.
void ScenarioRunner::ExpectMsgBox(const ScriptLine& line) {
    std::vector<MessageBoxSeen> boxes;
    for (const auto& box : driver::MessageBoxes()) {
        boxes.push_back({Utf8(box.caption), Utf8(box.text), box.type});
    }
    const Verdict verdict = JudgeMessageBox(line, boxes, true);
    Check(line, verdict.ok, verdict.expected, verdict.seen);
}

void ScenarioRunner::ExpectMenu(const ScriptLine& line) {
    // Stays empty when no menu is open, which keeps that case apart from an open menu without
    // items.
    std::optional<MenuSeen> menu;
    if (auto open = driver::OpenMenu()) {
        menu = MenuSeen{open->resourceId, {}};
        for (const auto& item : open->items) {
            menu->items.push_back({item.id, item.bGreyed, item.bSeparator});
        }
    }
    // The last argument tells whether the program has any icon in the notification area at this
    // moment.
    const Verdict verdict = JudgeMenu(line, menu, !driver::TrayIcons().empty());
    Check(line, verdict.ok, verdict.expected, verdict.seen);
}

void ScenarioRunner::ExpectReg(const ScriptLine& line) {
    const RegistryKeyName key = ReadRegistryKey(line, 2);
    auto value = machine::Current().Reg().GetString(HiveNamed(key.root), key.path, Word(line, 3));
    // A missing value stays nullopt instead of becoming an empty string, so the two can be told
    // apart. Utf8 is applied only when there is something to convert.
    const Verdict verdict =
        JudgeRegistry(line, value ? std::optional<std::string>(Utf8(*value)) : std::nullopt);
    Check(line, verdict.ok, verdict.expected, verdict.seen);
}

// The name may belong to a disk of the current machine, to one of the fake host, or to both; only
// when neither knows it is the line an error.
void ScenarioRunner::ExpectDisk(const ScriptLine& line) {
    const std::string& name = Word(line, 2);
    auto* disk = machine::Current().FindDisk(name);
    // A fake host's disk: its own controller, behind SG_IO.
    const machine::FlashController* hostController = m_host ? m_host->Controller(name) : nullptr;
    if (disk == nullptr && hostController == nullptr) {
        throw ScriptError(line.number, "no disk named " + name);
    }
    // The fake host's controller wins when both exist. `disk` is followed only when there is no
    // host controller, and the test above has then made sure it is not null.
    const auto& controller = hostController != nullptr ? *hostController : disk->Controller();
    // The current machine's code page goes along because the disk's contents are bytes, which need
    // it to be compared as text.
    const Verdict verdict =
        JudgeDisk(line, Word(line, 3), controller, machine::Current().Lang().codePage);
    Check(line, verdict.ok, "disk " + name + " " + verdict.expected, verdict.seen);
}

// About the ShellExecute calls since the previous shell check.
void ScenarioRunner::ExpectShell(const ScriptLine& line) {
    auto launches = driver::ShellLaunches();
    // m_shellSeen is the length of the list at the previous check: with 3 seen then and 5 now,
    // entries 3 and 4 are judged. The minimum keeps the start inside the list should it have
    // become shorter.
    const std::size_t from = std::min(m_shellSeen, launches.size());
    // Moved on before judging, so a failed check uses up its calls too and the next one starts
    // afresh.
    m_shellSeen = launches.size();
    std::vector<ShellCallSeen> calls;
    for (std::size_t i = from; i < launches.size(); ++i) {
        calls.push_back({launches[i].verb, Utf8(launches[i].file), launches[i].bStarted});
    }
    const Verdict verdict = JudgeShell(line, calls);
    Check(line, verdict.ok, verdict.expected, verdict.seen);
}

void ScenarioRunner::ExpectFile(const ScriptLine& line) {
    // Given all the drives, so the line itself can say which one the file is on, and the code page
    // to read the file's text by.
    const Verdict verdict =
        JudgeFile(line, machine::Current().GetDrives(), machine::Current().Lang().codePage);
    Check(line, verdict.ok, verdict.expected, verdict.seen);
}

// Works by the same kind of mark as ExpectShell, with its own counter: each debug check sees only
// the strings written since the previous debug check.
void ScenarioRunner::ExpectDebug(const ScriptLine& line) {
    auto strings = driver::DebugStrings();
    const std::size_t from = std::min(m_debugSeen, strings.size());
    m_debugSeen = strings.size();
    std::vector<std::string> since;
    for (std::size_t i = from; i < strings.size(); ++i) {
        since.push_back(Utf8(strings[i]));
    }
    const Verdict verdict = JudgeDebug(line, since);
    Check(line, verdict.ok, verdict.expected, verdict.seen);
}

// Speaks of the process started last. The exit code is looked at only once that process is known
// to have ended, so a running one fails `exited` before any number is read.
void ScenarioRunner::ExpectProcess(const ScriptLine& line) {
    if (!m_bStarted) {
        Check(line, false, Word(line, 1), "no process started");
        return;
    }
    if (Word(line, 1) == "running") {
        Check(line, m_bLastRunning, "running", "exited " + std::to_string(m_nLastExitCode));
        return;
    }
    if (m_bLastRunning) {
        Check(line, false, "exited", "running");
        return;
    }
    // The code is optional: `exited 3` wants exactly 3, while a plain `exited` accepts any code
    // and passes at the end of the method.
    if (line.words.size() > 2) {
        const int code = Number(line, 2, "exit code");
        Check(line, code == m_nLastExitCode, "exited " + std::to_string(code),
              "exited " + std::to_string(m_nLastExitCode));
        return;
    }
    Check(line, true, "", "");
}

} // namespace frontend

namespace frontend {

// Builds the expected list in exactly the text form of OpcodesSeen and compares the two strings.
// The length is tested before the fourth word is read, so a short line gets the usage message.
void ScenarioRunner::ExpectHost(const ScriptLine& line) {
    if (!m_host || line.words.size() < 4 || Word(line, 3) != "opcodes") {
        throw ScriptError(line.number,
                          "usage: expect host NAME opcodes [0xNN ...] (after a host line)");
    }
    const std::string& name = Word(line, 2);
    // A name the host does not know stops the scenario, so a typing mistake cannot be compared as
    // a disk that received nothing.
    if (m_host->Controller(name) == nullptr) {
        throw ScriptError(line.number, "the host has no disk named " + name);
    }
    std::string expected;
    // The opcodes start at the fifth word. 0x12 0x9A becomes "12 9A". Order counts, and an opcode
    // written twice can never match, because OpcodesSeen lists each one once.
    for (std::size_t i = 4; i < line.words.size(); ++i) {
        const std::int64_t opcode =
            machine::ParseScriptNumber(Word(line, i), line.number, "opcode");
        // Keeps each number to two digits: 0x100 would print as three, which no recorded byte
        // could equal.
        if (opcode < 0 || opcode > 0xFF) {
            throw ScriptError(line.number, "an opcode is a byte, not " + Word(line, i));
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%02X", expected.empty() ? "" : " ",
                      static_cast<unsigned>(opcode));
        expected += hex;
    }
    // `expect host A opcodes` with nothing after it asks that no opcode reached the disk, which
    // OpcodesSeen reports by this same word.
    if (expected.empty()) {
        expected = "none";
    }
    const std::string seen = m_host->OpcodesSeen(name);
    Check(line, seen == expected, "host " + name + " opcodes " + expected, seen);
}

} // namespace frontend
