// The desktop's wait (`EventWait`) with a pipe standing for the host's descriptors: on X,
// where the wait is the program's own poll(), and on SDL's dummy video, where a thread
// waits on the descriptors and posts an SDL event. Run under a virtual X server of its own.

#include "frontend/desktop/EventWait.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using frontend::EventWait;
using Clock = std::chrono::steady_clock;

class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe() {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    int ReadEnd() const { return m_fds[0]; }
    void Signal() const { EXPECT_EQ(::write(m_fds[1], "x", 1), 1); }
    void Drain() const {
        char bytes[64];
        while (::read(m_fds[0], bytes, sizeof bytes) > 0) {
        }
    }

private:
    int m_fds[2] = {-1, -1};
};

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits (up to 2 s) until the wait says a descriptor signalled; the events that come
// meanwhile (the thread's post off X) are the wait's own business.
bool SignalSeen(EventWait& wait) {
    const auto start = Clock::now();
    SDL_Event event;
    while (MsSince(start) < 2000) {
        wait.Next(event, 100);
        if (wait.TakeSignal()) {
            return true;
        }
    }
    return false;
}

class EventWaitOn : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, GetParam().c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            GTEST_SKIP() << "no " << GetParam() << " video: " << SDL_GetError();
        }
        m_wait.Watch({{m_pipe.ReadEnd(), POLLIN}});
    }
    void TearDown() override {
        m_wait.Stop();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    Pipe m_pipe;
    EventWait m_wait;
};

TEST_P(EventWaitOn, ADescriptorEndsTheWaitOnceAndIsWatchedAgainOnlyWhenRearmed) {
    SDL_Event event;
    const auto start = Clock::now();
    EXPECT_FALSE(m_wait.Next(event, 300));
    EXPECT_GE(MsSince(start), 250) << "the wait ended with nothing come";
    EXPECT_FALSE(m_wait.TakeSignal());

    m_pipe.Signal();
    ASSERT_TRUE(SignalSeen(m_wait));
    // Still readable, but not taken yet: the wait must not spin on it.
    const auto unarmed = Clock::now();
    EXPECT_FALSE(m_wait.Next(event, 300));
    EXPECT_GE(MsSince(unarmed), 250);
    EXPECT_FALSE(m_wait.TakeSignal());

    m_wait.Rearm();
    EXPECT_TRUE(SignalSeen(m_wait)) << "after Rearm the unread descriptor signals again";
    m_pipe.Drain();
    m_wait.Rearm();
}

TEST_P(EventWaitOn, AnEventAlreadyQueuedIsTakenAtOnce) {
    const Uint32 type = SDL_RegisterEvents(1);
    SDL_Event posted{};
    posted.type = type;
    ASSERT_EQ(SDL_PushEvent(&posted), 1);
    SDL_Event event{};
    const auto start = Clock::now();
    ASSERT_TRUE(m_wait.Next(event, 2000));
    EXPECT_EQ(event.type, type);
    EXPECT_LT(MsSince(start), 1000);
}

INSTANTIATE_TEST_SUITE_P(Video, EventWaitOn, testing::Values("x11", "dummy"),
                         [](const auto& info) { return info.param; });

// The host's descriptors signal at any moment while the program's windows come and go (a
// dialog closes, the main window hides into the notification area). Nothing of that may
// end the program: no X request may name a window that has gone. Busy threads load the
// cores, as other programs do, so that any thread of the wait's is cut off at odd moments.
TEST(EventWaitOnX, WindowsComingAndGoingWhileTheHostSignalsNeverEndTheProgram) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "no X video: " << SDL_GetError();
    }
    Pipe pipe;
    EventWait wait;
    wait.Watch({{pipe.ReadEnd(), POLLIN}});
    std::atomic<bool> stop{false};
    std::thread host([&] {
        std::minstd_rand random(7);
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
            pipe.Signal();
        }
    });
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
        load.emplace_back([&] {
            while (!stop) {
            }
        });
    }
    std::minstd_rand random(11);
    int signals = 0;
    for (int i = 0; i < 2000; ++i) {
        SDL_Window* window = SDL_CreateWindow("Login", 0, 0, 40, 30, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Event event;
        wait.Next(event, static_cast<int>(random() % 3));
        SDL_DestroyWindow(window);
        if (wait.TakeSignal()) {
            ++signals;
            pipe.Drain();
            wait.Rearm();
        }
    }
    stop = true;
    host.join();
    for (std::thread& busy : load) {
        busy.join();
    }
    wait.Stop();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_GT(signals, 0);
}

} // namespace
