// SPDX-License-Identifier: MIT
#include "link/timeout.h"

#include <gtest/gtest.h>

#include <thread>

namespace ryvorn {
namespace {

// Start(0) leaves the timeout inactive, so it never expires however long the test sleeps. A
// negative span expires at once with zero remaining. A timeout that was never started does not
// count as expired.
TEST(Timeout, ZeroNeverExpiresNegativeExpiresAtOnce) {
    TTimeout t;
    EXPECT_FALSE(t.Expired());  // never started
    t.Start(0);
    EXPECT_FALSE(t.Active());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(t.Expired());
    t.Start(-1);
    EXPECT_TRUE(t.Expired());
    EXPECT_EQ(t.Remaining(), 0u);
}

// Remaining reports at most 65535: 90000 and 60500 both read back as 65535. 59000 reads its real
// value, less whatever time passes before the check.
TEST(Timeout, RemainingIsCappedWhileAMinuteOrMoreIsLeft) {
    TTimeout t;
    t.Start(90'000);
    EXPECT_EQ(t.Remaining(), 65535u);
    t.Start(60'500);
    EXPECT_EQ(t.Remaining(), 65535u);
    t.Start(59'000);
    EXPECT_LE(t.Remaining(), 59'000u);
    EXPECT_GT(t.Remaining(), 58'000u);
}

// Sleeping until Deadline itself is enough for Expired to turn true, and Left then stops at zero
// rather than going negative.
TEST(Timeout, ExpiresAfterItsTime) {
    TTimeout t;
    t.Start(20);
    EXPECT_FALSE(t.Expired());
    EXPECT_LE(t.Left(), std::chrono::milliseconds(20));
    std::this_thread::sleep_until(t.Deadline());
    EXPECT_TRUE(t.Expired());
    EXPECT_EQ(t.Left(), std::chrono::milliseconds(0));
}

// An inactive deadline sets no limit; waits built on it must never overflow the clock.
TEST(Timeout, AnInactiveDeadlineIsUnlimitedAndSaturates) {
    using Clock = std::chrono::steady_clock;
    TTimeout t;
    t.Start(0);
    EXPECT_TRUE(t.Unlimited());
    EXPECT_EQ(t.Deadline(), Clock::time_point::max());
    EXPECT_EQ(SteadyDeadline(t.Left()), Clock::time_point::max());
    // SteadyDeadline saturates: a thousand years ahead, or the unbounded Left of an inactive
    // timeout, both give time_point::max instead of wrapping. A negative span gives a point no
    // later than now.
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
