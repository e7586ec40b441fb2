// The command line's own texts around the program's messages, one table a language, so
// that a Chinese machine's commands speak Chinese throughout the lines they print most.
#pragma once

#include "platform/machine/OsProfile.h"

#include <string>
#include <string_view>

namespace display {

struct CommandTexts {
    // {disk} stands for the disk's name, {count} and {limit} for numbers.
    const char* unlocked;
    const char* locked;
    const char* unlockedAlready;
    const char* lockedAlready;
    const char* noPasswordOpen;
    const char* wrongCount;
    const char* noDiskAttached;
};

const CommandTexts& CommandTextsFor(machine::Language language);

// `text` with each {name} replaced by `value`.
std::string Filled(std::string text, std::string_view name, std::string_view value);

} // namespace display
