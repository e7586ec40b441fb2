// What keeps a secret and a disk safe from the process's own end: no core dump while a
// password may be in memory, and the signals that would end the program held back while a
// disk's vendor sequence runs, so that it is never cut off half-way.
#pragma once

#include <csignal>

namespace frontend {

// Makes the process not dumpable (no core file, no ptrace by another process of the user)
// and its core size limit zero. For the whole run of a program that reads passwords.
void KeepSecretsOutOfDumps();

// Exit status of a program that ended on a signal.
constexpr int kSignalExitBase = 128;

// For its lifetime, SIGINT, SIGTERM, SIGHUP (a closed terminal) and SIGQUIT wait: they stay
// pending instead of ending the program. TakeSignal says which came and consumes it, so
// that the holder can bring the disk to a safe end, say so and exit with 128 plus its
// number. What was not taken acts as usual once the hold ends.
class CHeldSignals {
public:
    CHeldSignals();
    ~CHeldSignals();
    CHeldSignals(const CHeldSignals&) = delete;
    CHeldSignals& operator=(const CHeldSignals&) = delete;

    // The first held signal that came, consumed; 0 when none. Later calls return it again.
    int TakeSignal();

private:
    sigset_t m_previous{};
    int m_nTaken = 0;
};

} // namespace frontend
