// The wait on the host's descriptors: a descriptor that signals wakes the front end once,
// and one that stays readable wakes it again only after the front end took what came.
#include "frontend/tray/DescriptorWaiter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct Wakes {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<int> count{0};

    void Add() {
        std::lock_guard lock(mutex);
        ++count;
        changed.notify_all();
    }
    // The count once it reached `n`, or what it is after a while.
    int WaitFor(int n) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 2s, [&] { return count >= n; });
        return count;
    }
};

TEST(DescriptorWaiter, WakesOncePerSignalUntilRearmed) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Wakes wakes;
    {
        frontend::DescriptorWaiter waiter([&] { wakes.Add(); });
        waiter.Watch({{fds[0], POLLIN}});
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(wakes.count, 0); // nothing came: nothing wakes
        EXPECT_FALSE(waiter.TakeSignal());

        ASSERT_EQ(::write(fds[1], "x", 1), 1);
        EXPECT_EQ(wakes.WaitFor(1), 1);
        // Still readable, but the front end has not taken it yet: no second wake.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(wakes.count, 1);
        EXPECT_TRUE(waiter.TakeSignal());
        EXPECT_FALSE(waiter.TakeSignal());

        waiter.Rearm(); // taken without reading: it signals again
        EXPECT_EQ(wakes.WaitFor(2), 2);
        char ch = 0;
        ASSERT_EQ(::read(fds[0], &ch, 1), 1);
        waiter.TakeSignal();
        waiter.Rearm();
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(wakes.count, 2);
    } // the thread ends with the waiter
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
