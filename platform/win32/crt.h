// The Microsoft C run-time calls the program uses, kept apart from the host's C library.
#pragma once

#include "platform/win32/windef.h"

#include <cstddef>
#include <cstdint>

namespace msvcrt {
typedef std::int32_t time_t;

// Seconds since 1970 on the machine's clock.
time_t time(time_t* out);
// The classic generator: x = x * 214013 + 2531011, value (x >> 16) & 0x7FFF.
void srand(unsigned int seed);
int rand();
// Largest value of rand(). Not named RAND_MAX: the host's <cstdlib> makes that a macro.
constexpr int kRandMax = 0x7FFF;
// The run-time's exit: the process ends at once with this code.
[[noreturn]] void exit(int status);
// Characters of a zero-terminated multibyte text in the machine's ANSI code page.
std::size_t _mbslen(const unsigned char* text);
} // namespace msvcrt
