#include "platform/machine/Clock.h"

#include <thread>

namespace machine {

namespace {
// 2026-01-05 09:00:00 UTC: a fixed boot time keeps virtual runs reproducible.
constexpr std::int64_t kVirtualBootUnixSeconds = 1767603600;
} // namespace

Clock::Clock(Mode mode)
    : m_mode(mode), m_realStart(std::chrono::steady_clock::now()),
      m_bootUnixSeconds(mode == Mode::Virtual
                            ? kVirtualBootUnixSeconds
                            : std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count()) {
}

std::uint64_t Clock::NowMs() const {
    if (m_mode == Mode::Virtual) {
        return m_virtualMs;
    }
    auto elapsed = std::chrono::steady_clock::now() - m_realStart;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void Clock::Advance(std::uint64_t ms) {
    if (m_mode == Mode::Virtual) {
        m_virtualMs += ms;
        return;
    }
    if (m_waitHook) {
        m_waitHook(ms);
    } else {
        // Up to the millisecond boundary, not `ms` from now: NowMs() drops the fraction of
        // the current millisecond, and sleeping for it again on every pause would add up.
        std::this_thread::sleep_until(m_realStart + std::chrono::milliseconds(NowMs() + ms));
    }
}

std::int64_t Clock::UnixSeconds() const {
    return m_bootUnixSeconds + static_cast<std::int64_t>(NowMs() / 1000);
}

} // namespace machine
