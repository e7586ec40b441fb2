// What both grounds of a scenario (the simulated PC and Wine) judge the same way: the words
// of an `expect` line and the verdict on a disk's controller.
#pragma once

#include "platform/machine/FlashController.h"
#include "platform/machine/MachineScript.h"

#include <cstdint>
#include <string>

namespace frontend {

struct Verdict {
    bool ok = false;
    std::string expected;
    std::string seen;
};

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

} // namespace frontend
