// The machine's clock: virtual in tests and scenarios (waiting moves it at once), real in
// the interactive desktop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace machine {

class Clock {
public:
    enum class Mode { Virtual, Real };

    explicit Clock(Mode mode = Mode::Virtual);

    Mode GetMode() const { return m_mode; }
    // Milliseconds since the machine was switched on.
    std::uint64_t NowMs() const;
    // Let time pass: at once on the virtual clock, really on the real one.
    void Advance(std::uint64_t ms);
    // Seconds since 1970 on the machine's wall clock.
    std::int64_t UnixSeconds() const;
    void SetWallClockAtBoot(std::int64_t unixSeconds) { m_bootUnixSeconds = unixSeconds; }

    // The real clock hands long waits to this hook so a front end can keep drawing.
    void SetRealWaitHook(std::function<void(std::uint64_t)> hook) { m_waitHook = std::move(hook); }

private:
    Mode m_mode;
    std::uint64_t m_virtualMs = 0;
    std::chrono::steady_clock::time_point m_realStart;
    std::int64_t m_bootUnixSeconds;
    std::function<void(std::uint64_t)> m_waitHook;
};

} // namespace machine
