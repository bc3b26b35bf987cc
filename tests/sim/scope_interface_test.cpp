// SPDX-License-Identifier: MIT
// The simulated scope with a clock the test moves: records made at the interval from the
// simulator's values, the ring's losses, the trigger and the buffer replies.
#include <gtest/gtest.h>

#include "base/byte_reader.h"
#include "sim/sim_commands.h"
#include "sim/sim_controller.h"
#include "sim/sim_ext_registers.h"
#include "sim/sim_scope.h"

namespace ryvorn::sim {
namespace {

using namespace std::chrono_literals;

class ScopeSimTest : public ::testing::Test {
  protected:
    ScopeSimTest() {
        Sim.Scope().Now = [this] { return Clock; };
    }

    Bytes Call(const Bytes& request) {
        auto reply = Sim.Handle(request);
        return reply ? *reply : Bytes{};
    }
    std::string Run(const std::string& line) { return RunSimCommand(line, Sim, Faults); }
    void SetUp(std::array<uint16_t, 10> descriptors, uint16_t interval, uint16_t trigger = 0,
               int32_t higher = 0, int32_t lower = 0) {
        Bytes channels{50, 2};
        for (uint16_t d : descriptors) channels.insert(channels.end(), {uint8_t(d >> 8), uint8_t(d)});
        ASSERT_EQ(Call(channels), Bytes{'U'});
        Bytes settings{50, 1, uint8_t(interval >> 8), uint8_t(interval), 0, 0, 0, 0, 0, uint8_t(trigger)};
        for (int32_t v : {higher, lower})
            settings.insert(settings.end(),
                            {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        ASSERT_EQ(Call(settings), Bytes{'U'});
    }
    struct Read {
        uint16_t Position, Count, Status;
        std::vector<int32_t> Values;
    };
    Read ReadBuffer(uint16_t position) {
        const Bytes r = Call({50, 4, uint8_t(position >> 8), uint8_t(position), 0, 0});
        TByteReader in(r);
        in.Skip(2);
        Read out{in.U16BE(), in.U16BE(), in.U16BE(), {}};
        in.Skip(2);
        while (in.Remaining() >= 4) out.Values.push_back(in.S32BE());
        return out;
    }

    SimController Sim;
    SimFaults Faults;
    SimScope::Clock::time_point Clock{};
};

TEST_F(ScopeSimTest, AvailabilityFollowsTheSwitch) {
    EXPECT_EQ(Call({50, 0}), Bytes{'U'});
    EXPECT_EQ(Run("scope off"), "ok");
    EXPECT_EQ(Call({50, 0}), Bytes{'X'});
    EXPECT_EQ(Run("scope on"), "ok");
    EXPECT_EQ(Call({50, 0}), Bytes{'U'});
}

TEST_F(ScopeSimTest, RecordsOfEveryKindFromTheSimulatorsValues) {
    ASSERT_EQ(Run("register 3 -77"), "ok");
    ASSERT_EQ(Run("indicator 2 -10 2 136"), "ok");  // flags 0x88, two decimals
    ASSERT_EQ(Run("io input 5 1"), "ok");
    // REGISTER 2, EXT REGISTER 3, INDICATOR 2, INPUT 4 (the fifth input), OUTPUT 200, MERKER 400.
    SetUp({0x0002, 0x0103, 0x0202, 0x0305, 0x0401, 0x0501, 0, 0, 0, 0}, 10);
    ASSERT_EQ(Call({50, 3, 0xFF, 0xFF, 0xA0, 0x00}), Bytes{'U'});
    Clock += 25ms;  // records at 0, 10 and 20 ms
    const Read r = ReadBuffer(0);
    EXPECT_EQ(r.Count, 3);
    EXPECT_EQ(r.Position, 3);
    EXPECT_EQ(r.Status, 0x2000);
    ASSERT_EQ(r.Values.size(), 18u);
    const int32_t indicator = static_cast<int32_t>(0x8AFFFFF6u);
    EXPECT_EQ(std::vector<int32_t>(r.Values.begin(), r.Values.begin() + 6),
              (std::vector<int32_t>{200, -77, indicator, 1, 0, 0}));
    // The information names the record size and what was made.
    const Bytes info = Call({50, 5});
    ASSERT_EQ(info.size(), 22u);
    EXPECT_EQ(info[9], 24);
    EXPECT_EQ(info[17], 3);
}

TEST_F(ScopeSimTest, AnInputOrOutputPastItsKindIsOffNotTheNextKindsBit) {
    // Input 21 and output 17 would be output 5 and marker 1 in the shared bit space.
    ASSERT_EQ(Run("io output 5 1"), "ok");
    ASSERT_EQ(Run("io marker 1 1"), "ok");
    ASSERT_EQ(Run("io input 16 1"), "ok");
    // INPUT 20, OUTPUT 216, INPUT 15 (the last input).
    SetUp({0x0315, 0x0411, 0x0310, 0, 0, 0, 0, 0, 0, 0}, 10);
    ASSERT_EQ(Call({50, 3, 0xFF, 0xFF, 0xA0, 0x00}), Bytes{'U'});
    const Read r = ReadBuffer(0);
    ASSERT_EQ(r.Count, 1);
    EXPECT_EQ(r.Values, (std::vector<int32_t>{0, 0, 1}));
}

TEST_F(ScopeSimTest, RecordsMadeBeforeTheChannelsChangedTakeTheNewRecordSize) {
    SetUp({0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10);
    Call({50, 3, 0xFF, 0xFF, 0xA0, 0x00});
    Clock += 15ms;  // two records of one value
    // The channels written again during the run: two values a record from now on.
    Bytes channels{50, 2, 0x01, 0x01, 0x01, 0x02};
    channels.resize(22, 0);
    ASSERT_EQ(Call(channels), Bytes{'U'});
    Clock += 10ms;
    const Bytes r = Call({50, 4, 0, 0, 0, 0});
    ASSERT_GE(r.size(), 10u);
    const size_t count = size_t{r[4]} << 8 | r[5];
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(r.size(), 10 + count * 8) << "every record of the reply has the size the information names";
}

TEST_F(ScopeSimTest, AnIntervalWrittenDuringARunTakesEffectFromThen) {
    SetUp({0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 100);
    Call({50, 3, 0xFF, 0xFF, 0xA0, 0x00});
    Clock += 1050ms;  // records at 0, 100, ..., 1000 ms
    SetUp({0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10);
    EXPECT_EQ(ReadBuffer(0).Count, 11);
    // 10 ms from now on, not 1050 ms of them at once.
    Clock += 25ms;
    EXPECT_EQ(ReadBuffer(11).Count, 2);
    EXPECT_EQ(Run("scope stats"), "scope made=13 lost=0 status=8192");
}

TEST_F(ScopeSimTest, ReadsResumeWhereAskedAndTheRingLosesTheOldest) {
    Sim.Scope().BufferSize = 100;
    SetUp({0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1);
    Call({50, 3, 0xFF, 0xFF, 0xA0, 0x00});
    Clock += 50ms;
    Read r = ReadBuffer(0);
    EXPECT_EQ(r.Count, 51);
    // A repeated read (its reply was lost) gets the same records.
    EXPECT_EQ(ReadBuffer(0).Count, 51);
    r = ReadBuffer(51);
    EXPECT_EQ(r.Count, 0);
    // Away for a second: only the latest 100 records are left.
    Clock += 1s;
    r = ReadBuffer(51);
    EXPECT_EQ(r.Count, 100);
    EXPECT_EQ(r.Position, 1051);
    EXPECT_EQ(Run("scope stats"), "scope made=1051 lost=900 status=8192");
    // A reply holds at most what a frame carries: 124 records of 4 bytes.
    Clock += 1s;
    EXPECT_LE(ReadBuffer(1051).Values.size() * 4 + 10, SimScope::MaxReplyPayload);
}

TEST_F(ScopeSimTest, TriggerFiresOnTheSineAndIntervalZeroUsesSampPerSec) {
    ASSERT_EQ(Run("scope sine 1 1000 100"), "ok");
    SetUp({0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 900, -2000);
    Call({50, 3, 0xFF, 0xFF, 0x30, 0x00});
    EXPECT_EQ(ReadBuffer(0).Status, 0x4000);
    Clock += 15ms;  // 1000 Samp/sec: 16 ticks, the sine still below 900
    EXPECT_EQ(ReadBuffer(0).Count, 0);
    Clock += 10ms;  // sin(2 pi 18 / 100) = 0.905: fires at sample 18
    const Read r = ReadBuffer(0);
    EXPECT_EQ(r.Status, 0x2000);
    ASSERT_EQ(r.Count, 8);
    EXPECT_EQ(r.Values.front(), 905);
    // Stopped: no more records.
    Call({50, 3, 0xFF, 0xFF, 0, 0});
    Clock += 1s;
    EXPECT_EQ(ReadBuffer(8).Count, 0);
    EXPECT_EQ(Run("scope sine 0 1 1").rfind("error", 0), 0u);
}

}  // namespace
}  // namespace ryvorn::sim
