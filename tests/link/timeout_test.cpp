// SPDX-License-Identifier: MIT
#include "link/timeout.h"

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

}  // namespace
}  // namespace ryvorn
