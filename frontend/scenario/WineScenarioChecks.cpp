// The `expect` lines on the Wine ground: windows and controls as the driver program reads
// them from Wine, message boxes, menus, the icon and ShellExecute as the program's calls
// showed them, the registry as Wine has it, the disks as the machine's controllers hold
// them. Each check waits a bounded time for Wine to get there, since input reaches the
// program asynchronously.
#include "frontend/scenario/WineScenario.h"

#include "frontend/common/TextCodec.h"
#include "frontend/scenario/ScenarioVerdicts.h"
#include "platform/machine/Machine.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <span>

namespace frontend {

using machine::ScriptError;
using machine::ScriptLine;

namespace {

constexpr std::chrono::milliseconds kCheckPatience{5000};
constexpr unsigned kEsPassword = 0x20;
constexpr unsigned kMbIconMask = 0xF0;

std::string IconName(unsigned type) {
    switch (type & kMbIconMask) {
    case 0x10:
        return "hand";
    case 0x30:
        return "exclamation";
    case 0x40:
        return "asterisk";
    case 0x20:
        return "question";
    default:
        return "none";
    }
}

} // namespace

void WineScenario::Expect(const ScriptLine& line) {
    const auto until = std::chrono::steady_clock::now() + kCheckPatience;
    Outcome outcome = Evaluate(line);
    while (!outcome.ok && std::chrono::steady_clock::now() < until) {
        m_server->ServeFor(std::chrono::milliseconds(100));
        outcome = Evaluate(line);
    }
    if (outcome.ok) {
        ++m_nPassed;
        return;
    }
    ++m_nFailed;
    m_out << "FAIL line " << line.number << ": expected " << outcome.expected << ", saw "
          << outcome.seen << "\n";
}

WineScenario::Outcome WineScenario::Evaluate(const ScriptLine& line) {
    const std::string& what = Word(line, 1);
    if (what == "window" || what == "nowindow" || what == "active") {
        return WindowCheck(line);
    }
    if (what == "text" || what == "enabled" || what == "disabled" || what == "visible" ||
        what == "hidden" || what == "nocontrol" || what == "focus") {
        return ControlCheck(line);
    }
    if (what == "items" || what == "selected") {
        return ItemsCheck(line);
    }
    if (what == "msgbox" || what == "nomsgbox") {
        return MessageBoxCheck(line);
    }
    if (what == "menu" || what == "menuitem" || what == "nomenu" || what == "tray") {
        return MenuCheck(line);
    }
    if (what == "reg" || what == "noreg") {
        return RegistryCheck(line);
    }
    if (what == "disk") {
        return DiskCheck(line);
    }
    if (what == "shell" || what == "noshell") {
        return ShellCheck(line);
    }
    if (what == "file" || what == "nofile") {
        return FileCheck(line);
    }
    if (what == "debug") {
        return DebugCheck(line);
    }
    if (what == "running" || what == "exited") {
        return ProcessCheck(line);
    }
    throw ScriptError(line.number, "unknown check '" + what + "'");
}

WineScenario::Outcome WineScenario::WindowCheck(const ScriptLine& line) {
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
        const bool onScreen = right > 0 && bottom > 0 && left < 4096 && top < 4096 && left > -1000;
        state = !visible ? "hidden" : onScreen ? "on screen" : "offscreen";
        where = " at " + std::to_string(left) + "," + std::to_string(top);
        if (*state != "hidden") {
            break;
        }
    }
    if (what == "nowindow") {
        return {!state.has_value(), "no window " + Quoted(caption), "one"};
    }
    const std::string wanted = line.words.size() > 3 ? Word(line, 3) : "on screen";
    if (wanted != "on screen" && wanted != "hidden" && wanted != "offscreen") {
        throw ScriptError(line.number, "a window is on screen, hidden or offscreen");
    }
    return {state == wanted, "window " + Quoted(caption) + " " + wanted,
            state.value_or("none") + where};
}

WineScenario::Outcome WineScenario::ControlCheck(const ScriptLine& line) {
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
        return {true, "", ""};
    }
    auto f = Driver(line, "focus");
    return {false, name + " focused",
            f.size() >= 2 && f[0] == "ok" ? "focus on control " + f[1] : "no focus"};
}

WineScenario::Outcome WineScenario::ItemsCheck(const ScriptLine& line) {
    const std::string& what = Word(line, 1);
    auto w = Driver(line, "items " + Word(line, 2));
    if (w.size() < 2 || w[0] != "ok") {
        return {false, "combo box " + Word(line, 2), "no such control"};
    }
    std::vector<std::string> items;
    for (std::size_t i = 2; i < w.size(); ++i) {
        items.push_back(Utf8(LinkUnhex(w[i])));
    }
    if (what == "selected") {
        const int selected = std::stoi(w[1]);
        const std::string seen = selected >= 0 && selected < static_cast<int>(items.size())
                                     ? Quoted(items[static_cast<std::size_t>(selected)])
                                     : "no selection";
        return {seen == Quoted(Word(line, 3)), "selected " + Quoted(Word(line, 3)), seen};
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
    return {items == wanted, "items " + join(wanted), join(items)};
}

WineScenario::Outcome WineScenario::MessageBoxCheck(const ScriptLine& line) {
    if (Word(line, 1) == "nomsgbox") {
        if (line.words.size() > 2) {
            const std::string text = Word(line, 2);
            const bool found = std::any_of(m_boxes.begin(), m_boxes.end(), [&](const auto& box) {
                return Utf8(box.second.text) == text;
            });
            return {!found, "no message box " + Quoted(text), "one"};
        }
        return {m_boxes.empty(), "no message box",
                m_boxes.empty() ? ""
                                : "message box " + Quoted(Utf8(m_boxes.rbegin()->second.text))};
    }
    const std::string text = Word(line, 2);
    if (m_boxes.empty()) {
        return {false, "message box " + Quoted(text), "none"};
    }
    const MessageBoxCall& box = m_boxes.rbegin()->second;
    bool hasIcon = false;
    bool hasCaption = false;
    const std::string icon = Option(line, 3, "icon", &hasIcon);
    const std::string caption = Option(line, 3, "caption", &hasCaption);
    // The box must be on the screen too, not only asked for.
    auto active = Driver(line, "active");
    const bool shown =
        active.size() >= 3 && active[0] == "ok" && LinkUnhex(active[2]) == box.caption;
    const bool ok = shown && Utf8(box.text) == text && (!hasIcon || IconName(box.type) == icon) &&
                    (!hasCaption || Utf8(box.caption) == caption);
    return {ok,
            "message box " + Quoted(text) + (hasIcon ? " icon=" + icon : "") +
                (hasCaption ? " caption=" + Quoted(caption) : ""),
            "message box " + Quoted(Utf8(box.text)) + " icon=" + IconName(box.type) + " caption=" +
                Quoted(Utf8(box.caption)) + (shown ? "" : " (not the active window)")};
}

WineScenario::Outcome WineScenario::MenuCheck(const ScriptLine& line) {
    const std::string& what = Word(line, 1);
    if (what == "tray") {
        const std::string& state = Word(line, 2);
        if (state != "icon" && state != "none") {
            throw ScriptError(line.number, "expect tray takes icon or none");
        }
        const bool present = m_tray.has_value();
        return {present == (state == "icon"), "tray " + state, present ? "icon" : "none"};
    }
    if (what == "nomenu") {
        return {!m_menu, "no menu", m_menu ? "menu " + std::to_string(m_menu->resource) : ""};
    }
    if (what == "menu") {
        const std::string wanted = Word(line, 2);
        const std::string seen = m_menu ? "menu " + std::to_string(m_menu->resource) : "no menu";
        return {m_menu && std::to_string(m_menu->resource) ==
                              std::to_string(std::stoul(wanted, nullptr, 0)),
                "menu " + wanted, seen};
    }
    const unsigned id = static_cast<unsigned>(std::stoul(Word(line, 2), nullptr, 0));
    const std::string& state = Word(line, 3);
    if (state != "enabled" && state != "greyed") {
        throw ScriptError(line.number, "a menu item is enabled or greyed");
    }
    std::string seen = m_menu ? "no item " + Word(line, 2) : "no menu";
    if (m_menu) {
        for (const auto& item : m_menu->items) {
            if (item.id == id && item.kind != 's') {
                seen = item.kind == 'g' ? "greyed" : "enabled";
            }
        }
    }
    return {seen == state, "menu item " + Word(line, 2) + " " + state, seen};
}

WineScenario::Outcome WineScenario::RegistryCheck(const ScriptLine& line) {
    std::string key = Word(line, 2);
    const auto slash = key.find('\\');
    const std::string root = key.substr(0, slash);
    const std::string path = slash == std::string::npos ? "" : key.substr(slash + 1);
    const std::string hive =
        root == "HKCU" || root == "HKEY_CURRENT_USER"    ? "HKCU"
        : root == "HKLM" || root == "HKEY_LOCAL_MACHINE" ? "HKLM"
        : root == "HKDD" || root == "HKEY_DYN_DATA"
            ? "HKDD"
            : throw ScriptError(line.number, "a registry key starts with HKCU, HKLM or HKDD");
    const std::string& name = Word(line, 3);
    auto w = Driver(line, "regget " + hive + " " + LinkHex(ProgramText(path)) + " " +
                              LinkHex(ProgramText(name)));
    std::optional<std::string> value;
    if (w.size() >= 3 && w[0] == "ok") {
        std::string bytes = LinkUnhex(w[2]);
        while (!bytes.empty() && bytes.back() == '\0') {
            bytes.pop_back();
        }
        value = bytes;
    }
    if (Word(line, 1) == "noreg") {
        return {!value, "no value " + name, value ? Quoted(Utf8(*value)) : ""};
    }
    const std::string wanted = Word(line, 4);
    return {value && Utf8(*value) == wanted, name + " = " + Quoted(wanted),
            value ? Quoted(Utf8(*value)) : "no value"};
}

WineScenario::Outcome WineScenario::DiskCheck(const ScriptLine& line) {
    const std::string& name = Word(line, 2);
    auto* disk = M().FindDisk(name);
    if (disk == nullptr) {
        throw ScriptError(line.number, "no disk named " + name);
    }
    const Verdict verdict = JudgeDisk(line, Word(line, 3), disk->Controller(), M().Lang().codePage);
    return {verdict.ok, "disk " + name + " " + verdict.expected, verdict.seen};
}

WineScenario::Outcome WineScenario::ShellCheck(const ScriptLine& line) {
    const bool none = Word(line, 1) == "noshell";
    const std::size_t fixed = none ? 2 : 4;
    const bool startedOnly = line.words.size() == fixed + 1 && line.words[fixed].text == "started";
    if (line.words.size() != fixed && !startedOnly) {
        throw ScriptError(line.number, none ? "usage: expect noshell [started]"
                                            : "usage: expect shell \"VERB\" \"FILE\" [started]");
    }
    const std::size_t from = std::min(m_shellSeen, m_shell.size());
    std::span<const ShellCall> calls(m_shell.data() + from, m_shell.size() - from);
    auto counts = [startedOnly](const ShellCall& call) { return call.started || !startedOnly; };
    std::string seen;
    for (const auto& call : calls) {
        seen += (seen.empty() ? "" : ", ") + Quoted(call.verb) + " " + Quoted(Utf8(call.file)) +
                (call.started ? "" : " (nothing started)");
    }
    seen = seen.empty() ? "none" : seen;
    const std::string started = startedOnly ? " started" : "";
    Outcome outcome;
    if (none) {
        outcome = {std::none_of(calls.begin(), calls.end(), counts), "no shell launch" + started,
                   seen};
    } else {
        const std::string verb = Word(line, 2);
        const std::string file = Word(line, 3);
        const bool found = std::any_of(calls.begin(), calls.end(), [&](const ShellCall& call) {
            return counts(call) && call.verb == verb && Utf8(call.file) == file;
        });
        outcome = {found, "shell " + Quoted(verb) + " " + Quoted(file) + started, seen};
    }
    if (outcome.ok) {
        m_shellSeen = m_shell.size();
    }
    return outcome;
}

WineScenario::Outcome WineScenario::FileCheck(const ScriptLine& line) {
    const std::string path = Word(line, 2);
    auto& drives = M().GetDrives();
    auto content = drives.ReadFileBytes(ProgramText(path));
    if (Word(line, 1) == "nofile") {
        return {!content, "no file " + Quoted(path), "one"};
    }
    if (!content) {
        return {false, "file " + Quoted(path), "none"};
    }
    bool present = false;
    const std::string text = Option(line, 3, "text", &present);
    if (present && Utf8(*content) != text) {
        return {false, "file " + Quoted(path) + " text " + Quoted(text),
                "text " + Quoted(Utf8(*content))};
    }
    return {true, "", ""};
}

WineScenario::Outcome WineScenario::DebugCheck(const ScriptLine& line) {
    const std::string wanted = Word(line, 2);
    const std::size_t from = std::min(m_debugSeen, m_debug.size());
    bool found = false;
    for (std::size_t i = from; i < m_debug.size(); ++i) {
        found = found || Utf8(m_debug[i]) == wanted;
    }
    if (found) {
        m_debugSeen = m_debug.size();
    }
    return {found, "debug " + Quoted(wanted), found ? "" : "none since the last check"};
}

WineScenario::Outcome WineScenario::ProcessCheck(const ScriptLine& line) {
    if (!m_bStarted) {
        return {false, Word(line, 1), "no process started"};
    }
    auto w = Driver(line, "process");
    const bool running = !w.empty() && w[0] == "running";
    const std::string seen = running ? "running" : w.size() >= 2 ? "exited " + w[1] : "no process";
    if (Word(line, 1) == "running") {
        return {running, "running", seen};
    }
    if (line.words.size() > 2) {
        const std::string wanted = "exited " + Word(line, 2);
        return {seen == wanted, wanted, seen};
    }
    return {!running, "exited", seen};
}

} // namespace frontend
