// The `expect` lines of a scenario.
#include "frontend/scenario/ScenarioRunner.h"

#include "frontend/common/TextCodec.h"
#include "frontend/scenario/HostScenario.h"
#include "frontend/scenario/ScenarioVerdicts.h"
#include "platform/mfc/afxdriver.h"
#include "platform/win32/driver.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <span>
#include <strings.h>

namespace frontend {

using machine::ScriptError;
using machine::ScriptLine;
namespace driver = win32::driver;

namespace {

bool IsEditControl(HWND control) {
    char className[16] = {};
    GetClassNameA(control, className, sizeof className);
    return ::strcasecmp(className, "Edit") == 0;
}

std::string IconName(UINT type) {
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

std::string UtcStamp(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    return text;
}

bool SplitRegistryKey(const std::string& key, machine::Hive* hive, std::string* path) {
    const auto slash = key.find('\\');
    const std::string root = key.substr(0, slash);
    *path = slash == std::string::npos ? std::string() : key.substr(slash + 1);
    if (root == "HKCU" || root == "HKEY_CURRENT_USER") {
        *hive = machine::Hive::CurrentUser;
    } else if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE") {
        *hive = machine::Hive::LocalMachine;
    } else if (root == "HKDD" || root == "HKEY_DYN_DATA") {
        *hive = machine::Hive::DynData;
    } else {
        return false;
    }
    return true;
}

// The program's windows that are not child controls: the top-level ones, and pop-up windows
// parented under another window (the main window while it hides in the notification area).
void AddPopupsUnder(HWND parent, std::vector<HWND>& out) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongA(child, GWL_STYLE) & WS_CHILD) == 0) {
            out.push_back(child);
        }
        AddPopupsUnder(child, out);
    }
}

std::vector<HWND> ProgramWindows() {
    std::vector<HWND> out;
    for (HWND hwnd : driver::TopLevelWindows()) {
        out.push_back(hwnd);
        AddPopupsUnder(hwnd, out);
    }
    return out;
}

// Whether a check's optional last word `started` follows its `fixedWords` words (which must
// all be there); any other extra word is a script error rather than a silently weaker check.
bool EndsWithStarted(const ScriptLine& line, std::size_t fixedWords, const char* usage) {
    const bool started =
        line.words.size() == fixedWords + 1 && line.words[fixedWords].text == "started";
    if (line.words.size() != fixedWords && !started) {
        throw ScriptError(line.number, std::string("usage: ") + usage);
    }
    return started;
}

} // namespace

void ScenarioRunner::Expect(const ScriptLine& line) {
    const std::string& what = Word(line, 1);
    if (what == "window" || what == "nowindow" || what == "active") {
        ExpectWindow(line);
    } else if (what == "at") {
        ExpectWindowAt(line);
    } else if (what == "text" || what == "enabled" || what == "disabled" || what == "visible" ||
               what == "hidden" || what == "nocontrol" || what == "focus" || what == "bitmap") {
        ExpectControl(line);
    } else if (what == "items" || what == "selected") {
        ExpectItems(line);
    } else if (what == "msgbox" || what == "nomsgbox") {
        ExpectMsgBox(line);
    } else if (what == "menu" || what == "menuitem" || what == "nomenu" || what == "tray") {
        ExpectMenu(line);
    } else if (what == "reg" || what == "noreg") {
        ExpectReg(line);
    } else if (what == "disk") {
        ExpectDisk(line);
    } else if (what == "shell" || what == "noshell") {
        ExpectShell(line);
    } else if (what == "file" || what == "nofile") {
        ExpectFile(line);
    } else if (what == "debug") {
        ExpectDebug(line);
    } else if (what == "running" || what == "exited") {
        ExpectProcess(line);
    } else if (what == "host") {
        ExpectHost(line);
    } else {
        throw ScriptError(line.number, "unknown check '" + what + "'");
    }
}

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
    if (what == "nowindow") {
        Check(line, found == nullptr, "no window " + Quoted(caption), "one");
        return;
    }
    const std::string state = line.words.size() > 3 ? Word(line, 3) : "";
    if (found == nullptr) {
        Check(line, false, "window " + Quoted(caption), "none");
        return;
    }
    RECT rect{};
    GetWindowRect(found, &rect);
    const bool visible = IsWindowVisible(found) != FALSE;
    const bool onScreen = rect.right > 0 && rect.bottom > 0 &&
                          rect.left < GetSystemMetrics(SM_CXSCREEN) &&
                          rect.top < GetSystemMetrics(SM_CYSCREEN);
    const std::string seen = !visible ? "hidden" : onScreen ? "on screen" : "offscreen";
    const std::string wanted = state.empty() ? "on screen" : state;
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
    HWND top = hit != nullptr ? GetAncestor(hit, GA_ROOT) : nullptr;
    const std::string seen = top != nullptr ? Quoted(TextOf(top)) : "no window";
    Check(line, top != nullptr && TextOf(top) == caption,
          "at " + std::to_string(point.x) + "," + std::to_string(point.y) + " " + Quoted(caption),
          seen);
}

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
            Check(line, text == wanted, name + " text (" + Characters(wanted) + ")",
                  Characters(text));
        } else {
            Check(line, text == wanted, name + " text " + Quoted(wanted), Quoted(text));
        }
    } else if (what == "enabled" || what == "disabled") {
        const bool enabled = IsWindowEnabled(control) != FALSE;
        Check(line, enabled == (what == "enabled"), name + " " + what,
              enabled ? "enabled" : "disabled");
    } else if (what == "visible" || what == "hidden") {
        const bool visible = IsWindowVisible(control) != FALSE;
        Check(line, visible == (what == "visible"), name + " " + what,
              visible ? "visible" : "hidden");
    } else if (what == "focus") {
        HWND focus = GetFocus();
        Check(line, focus == control, name + " focused",
              focus ? "focus on control " + std::to_string(GetDlgCtrlID(focus)) : "no focus");
    } else { // bitmap
        const int wanted = Number(line, 3, "bitmap");
        auto images = afx::driver::BitmapButtonImagesOf(control);
        const std::string seen =
            images ? "bitmap " + std::to_string(images->normal) : "no bitmap button";
        Check(line, images && static_cast<int>(images->normal) == wanted,
              name + " bitmap " + std::to_string(wanted), seen);
    }
}

void ScenarioRunner::ExpectItems(const ScriptLine& line) {
    const std::string& what = Word(line, 1);
    const int id = Number(line, 2, "control id");
    HWND active = ActiveWindow();
    HWND combo = active ? GetDlgItem(active, id) : nullptr;
    if (combo == nullptr) {
        Check(line, false, "combo box " + std::to_string(id), "no such control");
        return;
    }
    std::vector<std::string> items;
    const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < std::max(count, 0); ++i) {
        char item[512] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        items.push_back(Utf8(item));
    }
    if (what == "selected") {
        const int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
        const std::string seen =
            sel >= 0 && sel < count ? Quoted(items[static_cast<std::size_t>(sel)]) : "no selection";
        Check(line, seen == Quoted(Word(line, 3)), "selected " + Quoted(Word(line, 3)), seen);
        return;
    }
    std::vector<std::string> wanted;
    for (std::size_t i = 3; i < line.words.size(); ++i) {
        wanted.push_back(line.words[i].text);
    }
    auto join = [](const std::vector<std::string>& texts) {
        std::string all;
        for (const auto& t : texts) {
            all += (all.empty() ? "" : " ") + Quoted(t);
        }
        return all.empty() ? std::string("no items") : all;
    };
    Check(line, items == wanted, "items " + join(wanted), join(items));
}

void ScenarioRunner::ExpectMsgBox(const ScriptLine& line) {
    auto boxes = driver::MessageBoxes();
    if (Word(line, 1) == "nomsgbox") {
        if (line.words.size() > 2) {
            const std::string text = Word(line, 2);
            bool found = false;
            for (const auto& box : boxes) {
                found = found || Utf8(box.text) == text;
            }
            Check(line, !found, "no message box " + Quoted(text), "one");
        } else {
            Check(line, boxes.empty(), "no message box",
                  boxes.empty() ? "" : "message box " + Quoted(Utf8(boxes.back().text)));
        }
        return;
    }
    const std::string text = Word(line, 2);
    if (boxes.empty()) {
        Check(line, false, "message box " + Quoted(text), "none");
        return;
    }
    const auto& box = boxes.back();
    bool hasIcon = false;
    bool hasCaption = false;
    const std::string icon = Option(line, 3, "icon", &hasIcon);
    const std::string caption = Option(line, 3, "caption", &hasCaption);
    const bool ok = Utf8(box.text) == text && (!hasIcon || IconName(box.type) == icon) &&
                    (!hasCaption || Utf8(box.caption) == caption);
    Check(line, ok,
          "message box " + Quoted(text) + (hasIcon ? " icon=" + icon : "") +
              (hasCaption ? " caption=" + Quoted(caption) : ""),
          "message box " + Quoted(Utf8(box.text)) + " icon=" + IconName(box.type) +
              " caption=" + Quoted(Utf8(box.caption)));
}

void ScenarioRunner::ExpectMenu(const ScriptLine& line) {
    const std::string& what = Word(line, 1);
    if (what == "tray") {
        const std::string& state = Word(line, 2);
        const bool present = !driver::TrayIcons().empty();
        if (state != "icon" && state != "none") {
            throw ScriptError(line.number, "expect tray takes icon or none");
        }
        Check(line, present == (state == "icon"), "tray " + state, present ? "icon" : "none");
        return;
    }
    auto menu = driver::OpenMenu();
    if (what == "nomenu") {
        Check(line, !menu, "no menu", menu ? "menu " + std::to_string(menu->resourceId) : "");
        return;
    }
    if (what == "menu") {
        const int id = Number(line, 2, "menu");
        Check(line, menu && static_cast<int>(menu->resourceId) == id, "menu " + std::to_string(id),
              menu ? "menu " + std::to_string(menu->resourceId) : "no menu");
        return;
    }
    // menuitem ID enabled|greyed
    const int id = Number(line, 2, "menu item");
    const std::string& state = Word(line, 3);
    if (state != "enabled" && state != "greyed") {
        throw ScriptError(line.number, "a menu item is enabled or greyed");
    }
    std::string seen = menu ? "no item " + std::to_string(id) : "no menu";
    if (menu) {
        for (const auto& item : menu->items) {
            if (static_cast<int>(item.id) == id && !item.bSeparator) {
                seen = item.bGreyed ? "greyed" : "enabled";
            }
        }
    }
    Check(line, seen == state, "menu item " + std::to_string(id) + " " + state, seen);
}

void ScenarioRunner::ExpectReg(const ScriptLine& line) {
    machine::Hive hive;
    std::string path;
    if (!SplitRegistryKey(Word(line, 2), &hive, &path)) {
        throw ScriptError(line.number, "a registry key starts with HKCU, HKLM or HKDD");
    }
    const std::string& name = Word(line, 3);
    auto value = machine::Current().Reg().GetString(hive, path, name);
    if (Word(line, 1) == "noreg") {
        Check(line, !value, "no value " + name, value ? Quoted(Utf8(*value)) : "");
        return;
    }
    const std::string wanted = Word(line, 4);
    Check(line, value && Utf8(*value) == wanted, name + " = " + Quoted(wanted),
          value ? Quoted(Utf8(*value)) : "no value");
}

void ScenarioRunner::ExpectDisk(const ScriptLine& line) {
    const std::string& name = Word(line, 2);
    auto* disk = machine::Current().FindDisk(name);
    // A fake host's disk: its own controller, behind SG_IO.
    const machine::FlashController* hostController = m_host ? m_host->Controller(name) : nullptr;
    if (disk == nullptr && hostController == nullptr) {
        throw ScriptError(line.number, "no disk named " + name);
    }
    const auto& controller = hostController != nullptr ? *hostController : disk->Controller();
    const Verdict verdict =
        JudgeDisk(line, Word(line, 3), controller, machine::Current().Lang().codePage);
    Check(line, verdict.ok, "disk " + name + " " + verdict.expected, verdict.seen);
}

// expect shell "VERB" "FILE" [started] / expect noshell [started]: about the ShellExecute
// calls since the previous shell check; with `started`, only those that started something
// count.
void ScenarioRunner::ExpectShell(const ScriptLine& line) {
    const bool none = Word(line, 1) == "noshell";
    const bool startedOnly =
        none ? EndsWithStarted(line, 2, "expect noshell [started]")
             : EndsWithStarted(line, 4, "expect shell \"VERB\" \"FILE\" [started]");
    auto launches = driver::ShellLaunches();
    const std::size_t from = std::min(m_shellSeen, launches.size());
    m_shellSeen = launches.size();
    const std::span<const driver::ShellLaunchInfo> calls(
        launches.begin() + static_cast<std::ptrdiff_t>(from), launches.end());
    auto counts = [startedOnly](const driver::ShellLaunchInfo& call) {
        return call.bStarted || !startedOnly;
    };
    std::string seen;
    for (const auto& call : calls) {
        seen += (seen.empty() ? "" : ", ") + Quoted(call.verb) + " " + Quoted(Utf8(call.file)) +
                (call.bStarted ? "" : " (nothing started)");
    }
    seen = seen.empty() ? "none" : seen;
    const std::string started = startedOnly ? " started" : "";
    if (none) {
        Check(line, std::none_of(calls.begin(), calls.end(), counts), "no shell launch" + started,
              seen);
        return;
    }
    const std::string verb = Word(line, 2);
    const std::string file = Word(line, 3);
    const bool found = std::any_of(calls.begin(), calls.end(), [&](const auto& call) {
        return counts(call) && call.verb == verb && Utf8(call.file) == file;
    });
    Check(line, found, "shell " + Quoted(verb) + " " + Quoted(file) + started, seen);
}

void ScenarioRunner::ExpectFile(const ScriptLine& line) {
    const std::string path = Word(line, 2);
    auto& drives = machine::Current().GetDrives();
    auto content = drives.ReadFileBytes(ProgramText(path));
    if (Word(line, 1) == "nofile") {
        Check(line, !content, "no file " + Quoted(path), "one");
        return;
    }
    if (!content) {
        Check(line, false, "file " + Quoted(path), "none");
        return;
    }
    bool ok = true;
    std::string seen;
    bool present = false;
    const std::string text = Option(line, 3, "text", &present);
    if (present) {
        ok = Utf8(*content) == text;
        seen += " text " + Quoted(Utf8(*content));
    }
    const std::string mtime = Option(line, 3, "mtime", &present);
    if (present) {
        const std::string stamp = UtcStamp(drives.FileModifiedTime(ProgramText(path)).value_or(0));
        ok = ok && stamp == mtime;
        seen += " mtime " + stamp;
    }
    Check(line, ok, "file " + Quoted(path) + " as given", "file" + seen);
}

void ScenarioRunner::ExpectDebug(const ScriptLine& line) {
    auto strings = driver::DebugStrings();
    const std::size_t from = std::min(m_debugSeen, strings.size());
    m_debugSeen = strings.size();
    const std::string wanted = Word(line, 2);
    bool found = false;
    for (std::size_t i = from; i < strings.size(); ++i) {
        found = found || Utf8(strings[i]) == wanted;
    }
    Check(line, found, "debug " + Quoted(wanted), found ? "" : "none since the last check");
}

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

void ScenarioRunner::ExpectHost(const ScriptLine& line) {
    if (!m_host || line.words.size() < 4 || Word(line, 3) != "opcodes") {
        throw ScriptError(line.number,
                          "usage: expect host NAME opcodes [0xNN ...] (after a host line)");
    }
    const std::string& name = Word(line, 2);
    if (m_host->Controller(name) == nullptr) {
        throw ScriptError(line.number, "the host has no disk named " + name);
    }
    std::string expected;
    for (std::size_t i = 4; i < line.words.size(); ++i) {
        const std::int64_t opcode =
            machine::ParseScriptNumber(Word(line, i), line.number, "opcode");
        if (opcode < 0 || opcode > 0xFF) {
            throw ScriptError(line.number, "an opcode is a byte, not " + Word(line, i));
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%02X", expected.empty() ? "" : " ",
                      static_cast<unsigned>(opcode));
        expected += hex;
    }
    if (expected.empty()) {
        expected = "none";
    }
    const std::string seen = m_host->OpcodesSeen(name);
    Check(line, seen == expected, "host " + name + " opcodes " + expected, seen);
}

} // namespace frontend
