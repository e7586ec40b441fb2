/*
 * The clock, process exit and multibyte length are answered by the current machine, while the
 * random state is one process-wide value kept here, so a new machine carries on the old sequence
 * until srand is called.
 */
#include "platform/win32/crt.h"

#include "platform/machine/Machine.h"

namespace msvcrt {

namespace {
std::uint32_t g_randState = 1;
}

time_t time(time_t* out) {
    auto now = static_cast<time_t>(machine::Current().GetClock().UnixSeconds());
    if (out != nullptr) {
        *out = now;
    }
    return now;
}

void srand(unsigned int seed) {
    g_randState = seed;
}

int rand() {
    // Unsigned arithmetic wraps at 32 bits; from state 1 this gives 2745024, and the value
    // returned is 41.
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int>((g_randState >> 16) & 0x7FFF);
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
