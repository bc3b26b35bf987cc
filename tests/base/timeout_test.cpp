// SPDX-License-Identifier: MIT
#include "base/timeout.h"

#include <gtest/gtest.h>

#include <thread>

namespace ryvorn {
namespace {

using std::chrono::milliseconds;

TEST(Timeout, ZeroNeverExpiresNegativeExpiresAtOnce) {
    TTimeout t;
    EXPECT_FALSE(t.Expired());  // never started
    t.Start(0);
    EXPECT_FALSE(t.Active());
    // Outlive a short deadline started after it: the zero start still has not expired.
    TTimeout shortOne;
    shortOne.Start(1);
    std::this_thread::sleep_until(shortOne.Deadline());
    ASSERT_TRUE(shortOne.Expired());
    EXPECT_FALSE(t.Expired());
    EXPECT_EQ(t.Left(), milliseconds::max());
    t.Start(-1);
    EXPECT_TRUE(t.Expired());
    EXPECT_EQ(t.Remaining(), 0u);
}

TEST(Timeout, RemainingIsCappedWhileAMinuteOrMoreIsLeft) {
    TTimeout t;
    t.Start(90'000);
    EXPECT_EQ(t.Remaining(), 65535u);
    t.Start(70'000);  // ten seconds more than a minute: a stalled machine cannot get below
    EXPECT_EQ(t.Remaining(), 65535u);
    // Below a minute the milliseconds left, measured against the time that really passed.
    const auto before = TTimeout::Clock::now();
    t.Start(59'000);
    const uint32_t left = t.Remaining();
    const auto passed = std::chrono::ceil<milliseconds>(TTimeout::Clock::now() - before);
    EXPECT_LE(left, 59'000u);
    EXPECT_GE(static_cast<int64_t>(left) + passed.count() + 1, 59'000);
}

TEST(Timeout, ExpiresAtItsDeadline) {
    TTimeout t;
    t.Start(600'000);
    EXPECT_FALSE(t.Expired());
    EXPECT_GT(t.Left(), milliseconds(0));
    EXPECT_LE(t.Left(), milliseconds(600'000));
    t.Start(20);
    EXPECT_LE(t.Left(), milliseconds(20));
    std::this_thread::sleep_until(t.Deadline());
    EXPECT_TRUE(t.Expired());
    EXPECT_EQ(t.Left(), milliseconds(0));
    EXPECT_EQ(t.Remaining(), 0u);
}

// An inactive deadline sets no limit; waits built on it must never overflow the clock.
TEST(Timeout, AnInactiveDeadlineIsUnlimitedAndSaturates) {
    using Clock = std::chrono::steady_clock;
    TTimeout t;
    t.Start(0);
    EXPECT_TRUE(t.Unlimited());
    EXPECT_EQ(t.Deadline(), Clock::time_point::max());
    EXPECT_EQ(SteadyDeadline(t.Left()), Clock::time_point::max());
    EXPECT_EQ(SteadyDeadline(std::chrono::hours(24 * 365 * 1000)), Clock::time_point::max());
    const auto before = Clock::now();
    const auto soon = SteadyDeadline(std::chrono::milliseconds(50));
    EXPECT_GE(soon, before + std::chrono::milliseconds(50));
    EXPECT_LT(soon, Clock::time_point::max());
    const auto past = SteadyDeadline(std::chrono::milliseconds(-5));
    EXPECT_LE(past, Clock::now());
    t.Start(100);
    EXPECT_FALSE(t.Unlimited());
    EXPECT_LT(t.Deadline(), Clock::time_point::max());
}

}  // namespace
}  // namespace ryvorn
