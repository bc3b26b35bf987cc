// SPDX-License-Identifier: MIT
#include "link/poll_thread.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ryvorn {
namespace {

constexpr auto Deadline = std::chrono::seconds(10);

// What the callbacks saw, for the test thread to wait on.
struct Calls {
    std::mutex Mutex;
    std::condition_variable Changed;
    int Count = 0;
    short LastEvents = 0;
    std::thread::id Thread;

    void Add(short revents) {
        {
            std::lock_guard lock(Mutex);
            ++Count;
            LastEvents = revents;
            Thread = std::this_thread::get_id();
        }
        Changed.notify_all();
    }
    bool WaitFor(int count) {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, Deadline, [&] { return Count >= count; });
    }
};

TEST(PollThread, RunsTheCallbackOnItsOwnThreadWhileReadableAndStops) {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(fd, 0);
    Calls calls;
    TPollThread thread;
    ASSERT_TRUE(thread.Start(fd, [&](short revents) {
        uint64_t value = 0;
        if (::read(fd, &value, sizeof value) == sizeof value) calls.Add(revents);
    }));
    EXPECT_FALSE(thread.Start(fd, [](short) {})) << "one thread at a time";
    EXPECT_FALSE(thread.IsCurrent());
    for (int i = 1; i <= 3; ++i) {
        const uint64_t one = 1;
        ASSERT_EQ(::write(fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
        ASSERT_TRUE(calls.WaitFor(i)) << i;
    }
    EXPECT_NE(calls.Thread, std::this_thread::get_id());
    EXPECT_TRUE(calls.LastEvents & POLLIN);
    thread.Stop();
    EXPECT_FALSE(thread.Running());
    // Started again after a stop.
    ASSERT_TRUE(thread.Start(fd, [&](short revents) {
        uint64_t value = 0;
        if (::read(fd, &value, sizeof value) == sizeof value) calls.Add(revents);
    }));
    const uint64_t one = 1;
    ASSERT_EQ(::write(fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_TRUE(calls.WaitFor(4));
    thread.Stop();
    ::close(fd);
}

// A callback that stops its own thread must not wait for itself; the loop ends when it
// returns, and the owner's Stop joins it later. The descriptor stays readable, so a loop
// that went on would call again.
TEST(PollThread, StopFromInsideTheCallbackEndsTheLoop) {
    const int fd = ::eventfd(1, EFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    Calls calls;
    TPollThread thread;
    ASSERT_TRUE(thread.Start(fd, [&](short revents) {
        EXPECT_TRUE(thread.IsCurrent());
        thread.Stop();
        calls.Add(revents);
    }));
    ASSERT_TRUE(calls.WaitFor(1));
    thread.Stop();
    EXPECT_EQ(calls.Count, 1);
    ::close(fd);
}

// A peer that hung up is reported to the callback, and a lasting hang-up still lets the
// thread stop.
TEST(PollThread, AHangUpReachesTheCallbackAndTheThreadStillStops) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[1]);
    Calls calls;
    TPollThread thread;
    ASSERT_TRUE(thread.Start(pipeFds[0], [&](short revents) { calls.Add(revents); }));
    ASSERT_TRUE(calls.WaitFor(1));
    {
        std::lock_guard lock(calls.Mutex);
        EXPECT_TRUE(calls.LastEvents & POLLHUP);
    }
    thread.Stop();
    EXPECT_FALSE(thread.Running());
    ::close(pipeFds[0]);
}

}  // namespace
}  // namespace ryvorn
