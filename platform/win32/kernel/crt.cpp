/*
 * Backs a few C runtime calls with the current machine: the time comes from its clock, the random
 * state lives in its program record, and exit and multibyte lengths are handed to it.
 */
#include "platform/win32/crt.h"

#include "platform/machine/Machine.h"

namespace msvcrt {

namespace {
constexpr std::uint32_t kRandMultiplier = 214013u;
constexpr std::uint32_t kRandIncrement = 2531011u;
constexpr int kRandShift = 16;
} // namespace

time_t time(time_t* out) {
    auto now = static_cast<time_t>(machine::Current().GetClock().UnixSeconds());
    if (out != nullptr) {
        *out = now;
    }
    return now;
}

void srand(unsigned int seed) {
    machine::Current().Program().randState = seed;
}

int rand() {
    // The state is the process's: another simulated PC in this host keeps its own sequence.
    std::uint32_t& state = machine::Current().Program().randState;
    // The arithmetic is unsigned, so overflow wraps modulo 2^32 as the sequence needs. From seed 1
    // the state becomes 2745024, and its upper half gives 41.
    state = state * kRandMultiplier + kRandIncrement;
    return static_cast<int>(state >> kRandShift) & kRandMax;
}

void exit(int status) {
    machine::Current().ExitProcess(status);
}

std::size_t _mbslen(const unsigned char* text) {
    if (text == nullptr) {
        return 0;
    }
    const char* chars = reinterpret_cast<const char*>(text);
    return machine::MultiByteLength(chars, machine::Current().Lang().codePage);
}

} // namespace msvcrt
