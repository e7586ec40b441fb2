/*
 * Turns off core dumps for the process, and holds back four ending signals for the life of an
 * object. The constructor blocks them and saves the earlier mask, TakeSignal polls for a pending
 * one, and the destructor puts the mask back, which lets an untaken signal through.
 */
#include "frontend/common/ProcessGuards.h"

#include <ctime>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace frontend {

namespace {

constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t HeldSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kHeldSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

} // namespace

void KeepSecretsOutOfDumps() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const struct rlimit none { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &none);
}

CHeldSignals::CHeldSignals() {
    const sigset_t set = HeldSet();
    ::sigprocmask(SIG_BLOCK, &set, &m_previous);
}

CHeldSignals::~CHeldSignals() {
    ::sigprocmask(SIG_SETMASK, &m_previous, nullptr);
}

int CHeldSignals::TakeSignal() {
    if (m_nTaken != 0) {
        return m_nTaken;
    }
    sigset_t pending;
    sigemptyset(&pending);
    if (::sigpending(&pending) != 0) {
        return 0;
    }
    // With several pending, the order of kHeldSignals decides which is taken, not the order of
    // arrival.
    for (int signal : kHeldSignals) {
        // One that was held before this hold began is the outer holder's to take.
        if (sigismember(&pending, signal) == 1 && sigismember(&m_previous, signal) != 1) {
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal);
            const struct timespec now { 0, 0 };
            // The zero timeout makes this a poll: it removes the pending signal from the queue
            // without ever waiting.
            if (::sigtimedwait(&one, nullptr, &now) == signal) {
                m_nTaken = signal;
                return signal;
            }
        }
    }
    return 0;
}

} // namespace frontend
