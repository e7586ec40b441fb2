/*
 * Keeps the thread's timers by absolute due time, measured against a clock value the caller passes
 * in. Window and id together name a timer: Set adds or restarts one, NextDue gives the earliest
 * due time, and TakeDue hands out a copy of one expired timer. Delivering WM_TIMER or calling the
 * procedure is left to the caller.
 */
#include "platform/win32/user/TimerList.h"

#include "platform/win32/user/MessageQueue.h"

#include <algorithm>

namespace win32 {

UINT_PTR TimerList::Set(HWND hwnd, UINT_PTR id, UINT periodMs, std::uint64_t nowMs,
                        TIMERPROC proc) {
    if (hwnd == nullptr) {
        // The id passed in is ignored without a window, so the caller needs the returned number
        // (0x7FF1 for the first) to kill the timer.
        id = ++m_nNextThreadTimerId;
    }
    const std::uint64_t due = nowMs + periodMs;
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it != m_timers.end()) {
        // Setting a running timer again starts its period afresh.
        it->periodMs = periodMs;
        it->dueMs = due;
        it->proc = proc;
        it->order = m_nOrder++;
    } else {
        m_timers.push_back(Timer{hwnd, id, periodMs, due, proc, m_nOrder++});
    }
    return id;
}

bool TimerList::Kill(HWND hwnd, UINT_PTR id) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == m_timers.end()) {
        return false;
    }
    m_timers.erase(it);
    return true;
}

void TimerList::KillWindowTimers(HWND hwnd) {
    std::erase_if(m_timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

std::optional<std::uint64_t> TimerList::NextDue() const {
    std::optional<std::uint64_t> next;
    for (const Timer& t : m_timers) {
        if (!next || t.dueMs < *next) {
            next = t.dueMs;
        }
    }
    return next;
}

std::optional<Timer> TimerList::TakeDue(std::uint64_t nowMs, HWND filter, UINT filterMin,
                                        UINT filterMax, bool remove) {
    Timer* due = nullptr;
    for (Timer& t : m_timers) {
        if (t.dueMs > nowMs) {
            continue;
        }
        MSG candidate{t.hwnd, WM_TIMER, t.id, 0, 0, {}};
        if (!MessageMatches(candidate, filter, filterMin, filterMax)) {
            continue;
        }
        if (due == nullptr || t.dueMs < due->dueMs ||
            (t.dueMs == due->dueMs && t.order < due->order)) {
            due = &t;
        }
    }
    if (due == nullptr) {
        return std::nullopt;
    }
    const Timer taken = *due;
    if (remove) {
        // The next period counts from now, not from the missed due time: a 100 ms timer due at
        // 1000 but taken at 1350 is next due at 1450, with no catching up.
        due->dueMs = nowMs + due->periodMs;
    }
    return taken;
}

} // namespace win32
