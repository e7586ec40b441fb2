// The running timers of the program's thread, in the order they fall due.
#pragma once

#include "platform/win32/winuser.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace win32 {

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT periodMs;
    std::uint64_t dueMs;
    TIMERPROC proc;
    std::uint64_t order;
};

class TimerList {
public:
    // Starts a timer, or starts a running one's period afresh. A timer without a window
    // gets a new number; returns the timer's number.
    UINT_PTR Set(HWND hwnd, UINT_PTR id, UINT periodMs, std::uint64_t nowMs, TIMERPROC proc);
    bool Kill(HWND hwnd, UINT_PTR id);
    // A destroyed window's timers go with it.
    void KillWindowTimers(HWND hwnd);
    void Clear() { m_timers.clear(); }

    std::optional<std::uint64_t> NextDue() const;
    // The timer due at nowMs whose WM_TIMER passes the filter, the earliest due (then the
    // earliest set) first; taking it starts its next period.
    std::optional<Timer> TakeDue(std::uint64_t nowMs, HWND filter, UINT filterMin, UINT filterMax,
                                 bool remove);

private:
    std::vector<Timer> m_timers;
    std::uint64_t m_nOrder = 0;
    UINT_PTR m_nNextThreadTimerId = 0x7FF0;
};

} // namespace win32
