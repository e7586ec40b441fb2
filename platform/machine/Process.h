// The program's process on the simulated PC: the state Windows and the C library keep for
// it rather than for the whole machine. The program runs a single thread, so the state
// Windows keeps per thread is that one thread's.
#pragma once

#include <cstdint>

namespace machine {

struct Thread {
    // GetLastError: what the thread's last failing call left.
    std::uint32_t lastError = 0;
};

struct Process {
    Thread mainThread;
    // The C library's rand() sequence, as srand() seeded it (1 when never seeded).
    std::uint32_t randState = 1;

    Thread& CurrentThread() { return mainThread; }
};

} // namespace machine
