// SPDX-License-Identifier: MIT
// The scope's acquisition chain against the simulated controller in process, its time
// moved by the test: the set-up read, a start, records turned into channels, a stop.
#include "views/scope_controller.h"

#include <gtest/gtest.h>

#include "device/modules/scope_module.h"
#include "device/sbc_device.h"
#include "sim/sim_commands.h"
#include "sim/sim_controller.h"
#include "sim/sim_scope.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn {
namespace {

using namespace std::chrono_literals;
using K = TScopeKind;

struct ScopeControllerTest : ::testing::Test {
    ScopeControllerTest() {
        sim.Scope().Now = [this] { return clock; };
        module.OnUpdate = [this](TOxModule&, uint8_t f) {
            functions.push_back(f);
            controller.ModuleUpdated(f);
        };
        controller.OnFailure = [this](uint8_t f) { failures.push_back(f); };
        controller.OnUnavailable = [this] { unavailable = true; };
    }
    std::string Run(const std::string& line) { return sim::RunSimCommand(line, sim, faults); }
    // Polling cycles as the worker runs them.
    void Cycles(int n) {
        for (int i = 0; i < n; ++i) module.Process();
    }

    sim::SimController sim;
    sim::SimFaults faults;
    sim::SimScope::Clock::time_point clock{};
    testing::ScriptedLink link{[this](int32_t, const testing::Bytes& r) { return sim.Handle(r); }};
    TOxSbcDevice device{0, link.Prot.get()};
    TOxSbcScopeModule& module = ScopeModule(device);
    TScopeController controller{module};
    std::vector<uint8_t> functions, failures;
    bool unavailable = false;
};

TEST_F(ScopeControllerTest, SetupIsReadAfterTheAvailability) {
    sim.Scope().Descriptors = {0x0397, 0, 0x0601, 0x0105, 0, 0, 0, 0, 0, 0};
    sim.Scope().Interval = 25;
    sim.Scope().TriggerChannel = 3;
    controller.RequestSetup();
    // No start while the set-up is on its way: the read would overwrite what it stores.
    controller.Slots[0] = {K::Register, 1};
    controller.Start();
    EXPECT_FALSE(module.WriteChannelsRequest);
    EXPECT_TRUE(controller.SetupPending());
    Cycles(3);
    EXPECT_FALSE(controller.SetupPending());
    EXPECT_EQ(functions, (std::vector<uint8_t>{1, 24, 26}));
    EXPECT_EQ(controller.Settings.Interval, 25);
    EXPECT_EQ(controller.Settings.TriggerChannel, 3);
    EXPECT_EQ(controller.Slots[0], (TScopeSlot{K::Input, 150}));
    EXPECT_EQ(controller.Slots[2].Kind, K::None);  // kind bits of no kind
    EXPECT_EQ(controller.Slots[3], (TScopeSlot{K::ExtRegister, 5}));

    Run("scope off");
    controller.RequestSetup();
    Cycles(1);
    EXPECT_TRUE(unavailable);
}

TEST_F(ScopeControllerTest, ARunOfTwoChannelsStartsSamplesAndStops) {
    Run("register 7 -5");
    Run("indicator 1 -123 3 248");
    controller.Slots[1] = {K::ExtRegister, 7};
    controller.Slots[4] = {K::Indicator, 1};
    controller.Settings.Interval = 10;
    controller.Start();
    Cycles(4);  // channels, settings and information, control, the first buffer read
    EXPECT_EQ(failures, std::vector<uint8_t>{});
    ASSERT_TRUE(controller.Running());
    EXPECT_TRUE(controller.Scrolling);
    EXPECT_EQ(sim.Scope().Descriptors[1], 0x0107);
    EXPECT_EQ(controller.Info.SampleSize, 8);
    EXPECT_EQ(controller.InfoList.size(), 7u);
    EXPECT_EQ(controller.InfoList[3], "Sample Size  : 8");
    EXPECT_EQ(controller.InfoList[6], "Samp/sec     : 1000");
    ASSERT_EQ(controller.Channels.Count(), 2u);
    EXPECT_EQ(controller.Channels.Items[0].Description, "EXT REGISTER: 7");
    EXPECT_EQ(controller.Channels.Items[0].Color, SlotColours[1]);
    EXPECT_EQ(controller.Channels.Items[1].Description, "INDICATOR: 1");
    EXPECT_EQ(controller.Channels.Items[1].Color, SlotColours[4]);

    clock += 95ms;
    Cycles(1);
    EXPECT_EQ(controller.InfoLines[0], "Run");
    const auto& c0 = controller.Channels.Items[0].Buffer;
    const auto& c1 = controller.Channels.Items[1].Buffer;
    ASSERT_EQ(c0.Count(), 10u);
    EXPECT_EQ(c0[9], (TScopeBuffer::TSample{90, -5}));
    EXPECT_EQ(c1[9].Value, -12);
    // The same completion handed over again finds its records taken: the run's time stays.
    const uint64_t records = controller.Records();
    controller.ModuleUpdated(ofRead);
    EXPECT_EQ(controller.Records(), records);
    EXPECT_EQ(c0.Count(), 10u);

    controller.Stop();
    Cycles(2);
    EXPECT_FALSE(controller.Running());
    EXPECT_FALSE(module.ReadBufferRequest);
    EXPECT_EQ(controller.InfoLines[0], "Stop");
    EXPECT_EQ(controller.InfoLines[1], "Channel:      1");
    EXPECT_EQ(controller.Range.XHigh, 90);  // the best fit
    EXPECT_EQ(sim.Scope().StatusWord(), 0);

    // The run as a trace and back: the slots follow the loaded channels.
    controller.Slots = {};
    controller.LoadTrace(controller.Trace());
    EXPECT_EQ(controller.Slots[0], (TScopeSlot{K::ExtRegister, 7}));
    EXPECT_EQ(controller.Slots[1], (TScopeSlot{K::Indicator, 1}));
    EXPECT_EQ(controller.Slots[2].Kind, K::None);
    EXPECT_EQ(controller.Channels.Items[1].Buffer.Count(), 10u);

    // A file's interval outside the field's range is taken as the field takes it.
    TScopeTrace edited = controller.Trace();
    for (const auto& [interval, taken] : {std::pair{-20, 0}, std::pair{70000, 65535}}) {
        edited.Interval = interval;
        controller.LoadTrace(edited);
        EXPECT_EQ(controller.RunInterval(), taken);
        EXPECT_EQ(controller.Settings.Interval, taken);
        EXPECT_GE(controller.SampleRate(), 0.0);
        controller.ApplyBestFit();
        EXPECT_EQ(controller.Range.XHigh, 9 * std::max(taken, 1));
    }
}

TEST_F(ScopeControllerTest, AFailedStepEndsItsChainAndTheViewIsLeftStopped) {
    controller.Slots[0] = {K::Register, 1};
    // A start whose first write is not answered: given up, never a run.
    Run("scope off");
    controller.Start();
    EXPECT_TRUE(controller.ChainPending());
    Cycles(1);
    EXPECT_EQ(failures, std::vector<uint8_t>{TOxSbcScopeModule::ofWriteChannels});
    controller.AbandonChain();
    EXPECT_FALSE(controller.ChainPending());
    EXPECT_FALSE(controller.Running());
    EXPECT_EQ(controller.Runs(), 0);

    // A stop whose control write is not answered: the run ends in the view all the same,
    // fitted, and its buffer is no longer read.
    Run("scope on");
    controller.Start();
    Cycles(4);
    ASSERT_TRUE(controller.Running());
    clock += 50ms;
    Cycles(1);
    Run("scope off");
    controller.Stop();
    Cycles(1);
    EXPECT_EQ(failures.back(), ofUpdate);
    controller.AbandonChain();
    EXPECT_FALSE(controller.Running());
    EXPECT_FALSE(module.ReadBufferRequest);
    EXPECT_EQ(controller.InfoLines[0], "Stop");
    EXPECT_EQ(controller.Range.XHigh, int64_t(controller.Channels.Items[0].Buffer.Samples().back().Time));
}

TEST_F(ScopeControllerTest, ChannelsAreLimitedToTheSlotsSetUp) {
    // A controller that claims more channels than were set up gives no extra channel.
    controller.Slots[0] = {K::Register, 1};
    controller.Start();
    Cycles(2);
    sim.Scope().Descriptors = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    Cycles(2);
    EXPECT_EQ(controller.Info.SampleSize, 4);
    ASSERT_TRUE(controller.Running());
    EXPECT_EQ(controller.Channels.Count(), 1u);
    // Nothing set up at all: no channel, and best fit and cursor leave the view alone.
    TScopeController empty{module};
    const TScopeRange before = empty.Range;
    empty.ApplyBestFit();
    empty.ToggleCursor();
    EXPECT_EQ(empty.Range, before);
    EXPECT_FALSE(empty.Cursor.On);
}

TEST_F(ScopeControllerTest, TriggerArmedThenFiredAndIntervalZeroCountsSamples) {
    Run("scope sine 2 1000 50");
    controller.Slots[0] = {K::ExtRegister, 2};
    controller.Settings = {0, 0, 0, 0, 990, -5000};
    controller.TriggerEnabled = true;
    controller.Start();
    Cycles(4);
    EXPECT_EQ(sim.Scope().StatusWord(), 0x4000);
    EXPECT_EQ(controller.InfoLines[0], "Trigger armed");
    clock += 30ms;  // 1000 samples per second: the sine passes 990 at sample 12
    Cycles(1);
    EXPECT_EQ(controller.InfoLines[0], "Run");
    const auto& c = controller.Channels.Items[0].Buffer;
    ASSERT_GT(c.Count(), 10u);
    EXPECT_GT(c[0].Value, 990);
    EXPECT_EQ(c[1].Time, 1);  // sample numbers
    EXPECT_EQ(controller.SampleRate(), 1000.0);
}

}  // namespace
}  // namespace ryvorn
