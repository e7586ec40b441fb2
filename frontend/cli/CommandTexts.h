// The command line's own texts around the program's messages, one table a language, so
// that a Chinese machine's commands speak Chinese throughout the lines they print most.
#pragma once

#include "platform/machine/OsProfile.h"

#include <string>
#include <string_view>

namespace frontend {

struct CommandTexts {
    // {disk} stands for the disk's name, {count} and {limit} for numbers.
    const char* unlocked;
    const char* locked;
    const char* unlockedAlready;
    const char* lockedAlready;
    const char* noPasswordOpen;
    const char* wrongCount;
    const char* noDiskAttached;
    // The listing: the word before a serial (also inside a disk's name), each field's
    // label, and the state words. The --json result keeps its own English words.
    const char* serial;
    const char* device;
    const char* drives;
    const char* mountPoint;
    const char* state;
    const char* wrongPasswords;
    const char* hint;
    const char* unknown;
    const char* noPassword;
    const char* lockedState;
    const char* unlockedState;
    const char* lockedOutNote;
    // Errors of a typed password or hint; {what} is `password` or `hintWord`, {code} the
    // code page's number.
    const char* password;
    const char* hintWord;
    const char* noPasswordGiven;
    const char* echoNotOff;
    const char* nulByte;
    const char* notInCodePage;
    const char* atMostChars;
    const char* atMostBytes;
    // After "ombi COMMAND: "; {device} is what was typed.
    const char* noDiskAt;
    // lock and passwd; {why} is the program's own message.
    const char* lockNoPassword;
    const char* keptOld;
    // What a held signal found done: {signal} its number, {name} its name (the C
    // library's English words, left out in Chinese), {what} what became of the disk.
    const char* stoppedBySignal;
    const char* staysLocked;
    const char* isLocked;
    const char* notLocked;
    const char* lockedAgain;
    const char* notLockedAgain;
    const char* oldNotTaken;
    const char* changed;
    const char* diskLockedAgain;
    const char* diskNotLockedAgain;
    // What a host's disks stand in the way: {disks} a list of "NODE (serial X)", joined
    // by `listComma` and, before the last, `listAnd`; {plugged} and {scanned} numbers.
    const char* listComma;
    const char* listAnd;
    const char* sameSerials;
    const char* leftOutOne;
    const char* leftOutMany;
    const char* plugAgain;
    const char* namesMany;
    // Usage errors after "ombi COMMAND: "; {option}, {command} and {usage} as typed or
    // as the usage line has them.
    const char* needsValue;
    const char* oneSource;
    const char* needsFileName;
    const char* fdNumber;
    const char* unknownOption;
    const char* whichDisk;
    const char* tooManyArguments;
    // The password file or descriptor: {file}, {fd}, {why} (the C library's words).
    const char* cannotOpen;
    const char* notOpenFd;
    const char* notLines;
    const char* othersCanRead;
};

const CommandTexts& CommandTextsFor(machine::Language language);

// `text` with each {name} replaced by `value`.
std::string Filled(std::string text, std::string_view name, std::string_view value);

} // namespace frontend
