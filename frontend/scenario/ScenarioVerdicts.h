// What both grounds of a scenario (the simulated PC and Wine) read and judge the same way:
// the words of a line, and the verdict of a check on what the ground saw.
#pragma once

#include "platform/machine/Drives.h"
#include "platform/machine/FlashController.h"
#include "platform/machine/MachineScript.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

struct Verdict {
    bool ok = false;
    std::string expected;
    std::string seen;
};

// Word `index` of the line; a script error when the line is shorter.
const std::string& Word(const machine::ScriptLine& line, std::size_t index);

// Word `index` as a number that fits an int (a control id, a point); `what` names it in the
// error.
int Number(const machine::ScriptLine& line, std::size_t index, std::string_view what);

std::string Quoted(const std::string& text);
// The length of a text in bytes of the program's code page, for texts not to be shown.
std::string Characters(const std::string& text);
// "name=value" options after the fixed words of a line.
std::string Option(const machine::ScriptLine& line, std::size_t from, const std::string& name,
                   bool* present);
// `expect disk NAME locked|unlocked|nopassword [hint=...] [failed=N] [password=...]` on
// that controller; texts in the program's code page `codePage`.
// `wanted` is the state word the line gives.
Verdict JudgeDisk(const machine::ScriptLine& line, const std::string& wanted,
                  const machine::FlashController& controller, std::uint32_t codePage);

// `pclock closed|open [tag=N]`: the message the PC-lock tool sends, and its tag.
struct PcLockMessage {
    std::uint32_t message;
    std::uint64_t tag;
};
PcLockMessage ReadPcLock(const machine::ScriptLine& line);

// A registry key of a check: its root (HKCU, HKLM or HKDD, from the short or the long name)
// and the path below it.
struct RegistryKeyName {
    std::string root;
    std::string path;
};
RegistryKeyName ReadRegistryKey(const machine::ScriptLine& line, std::size_t index);
// `expect reg "KEY" NAME "TEXT"` / `expect noreg "KEY" NAME` on the value found (UTF-8).
Verdict JudgeRegistry(const machine::ScriptLine& line, const std::optional<std::string>& value);

// `expect items ID "A" ...` / `expect selected ID "TEXT"` on a combo box's items (UTF-8)
// and its selection (-1: none).
Verdict JudgeItems(const machine::ScriptLine& line, const std::vector<std::string>& items,
                   int selected);

// A message box the program showed, its texts in UTF-8.
struct MessageBoxSeen {
    std::string caption;
    std::string text;
    unsigned type;
};
// `expect msgbox "TEXT" [icon=...] [caption=...]` / `expect nomsgbox ["TEXT"]` on the open
// boxes, the last one on top; `shown`: the top one is the active window too.
Verdict JudgeMessageBox(const machine::ScriptLine& line, std::span<const MessageBoxSeen> boxes,
                        bool shown);

// The open pop-up menu.
struct MenuSeen {
    struct Item {
        unsigned id;
        bool greyed;
        bool separator;
    };
    unsigned resource;
    std::vector<Item> items;
};
// `expect menu N` / `menuitem ID enabled|greyed` / `nomenu` / `tray icon|none`.
Verdict JudgeMenu(const machine::ScriptLine& line, const std::optional<MenuSeen>& menu,
                  bool trayIcon);

// A ShellExecute call, its file in UTF-8.
struct ShellCallSeen {
    std::string verb;
    std::string file;
    bool started;
};
// `expect shell "VERB" "FILE" [started]` / `expect noshell [started]` on the calls since the
// previous shell check.
Verdict JudgeShell(const machine::ScriptLine& line, std::span<const ShellCallSeen> calls);

// `expect file "PATH" [mtime=...] [text="..."]` / `expect nofile "PATH"` on these drives;
// texts in the program's code page `codePage`.
Verdict JudgeFile(const machine::ScriptLine& line, machine::Drives& drives, std::uint32_t codePage);

// `expect debug "TEXT"` on the debug strings (UTF-8) since the previous debug check.
Verdict JudgeDebug(const machine::ScriptLine& line, std::span<const std::string> strings);

} // namespace frontend
