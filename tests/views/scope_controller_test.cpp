// SPDX-License-Identifier: MIT
// The scope's acquisition chain against the simulated controller in process, its time
// moved by the test: the set-up read, a start, records turned into channels, a stop.
#include "views/scope_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "device/modules/scope_module.h"
#include "device/sbc_device.h"
#include "sim/sim_commands.h"
#include "sim/sim_controller.h"
#include "sim/sim_scope.h"
#include "tests/device/scripted_protocol.h"
#include "views/scope_dsp_spectrum.h"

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
    // Requests left unanswered before the simulated controller answers again.
    int silent = 0;
    testing::ScriptedLink link{[this](int32_t, const testing::Bytes& r) -> std::optional<testing::Bytes> {
        if (silent > 0) {
            --silent;
            return std::nullopt;
        }
        return sim.Handle(r);
    }};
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

TEST_F(ScopeControllerTest, TheRunIsBuiltFromWhatStartSent) {
    Run("register 7 -5");
    controller.Slots[0] = {K::ExtRegister, 7};
    controller.Settings.Interval = 10;
    controller.Start();
    Cycles(1);
    // Fields changed (or a file opened) while the controller answers: neither the run's
    // channels nor its time axis follow them, and a second start is not taken.
    controller.Slots[0] = {K::Input, 3};
    controller.Slots[1] = {K::Indicator, 1};
    controller.Settings.Interval = 500;
    controller.Start();
    Cycles(3);
    ASSERT_TRUE(controller.Running());
    EXPECT_EQ(controller.RunInterval(), 10);
    ASSERT_EQ(controller.Channels.Count(), 1u);
    EXPECT_EQ(controller.Channels.Items[0].Description, "EXT REGISTER: 7");
    clock += 25ms;
    Cycles(1);
    const auto& c = controller.Channels.Items[0].Buffer;
    ASSERT_GE(c.Count(), 2u);
    EXPECT_EQ(c[1], (TScopeBuffer::TSample{10, -5}));
}

TEST_F(ScopeControllerTest, AnAvailabilityNotAnsweredGivesUpTheSetupRead) {
    // Not answered once: the module is not left asking again, so the start that is now
    // allowed is not overtaken by a set-up read overwriting what it stored.
    Run("register 7 -5");
    silent = 1;
    controller.RequestSetup();
    Cycles(1);
    EXPECT_EQ(failures, std::vector<uint8_t>{ofAvailability});
    EXPECT_FALSE(controller.SetupPending());
    EXPECT_FALSE(module.AvailabilityRequest);
    controller.Slots[0] = {K::ExtRegister, 7};
    controller.Start();
    Cycles(4);
    ASSERT_TRUE(controller.Running());
    EXPECT_EQ(sim.Scope().Descriptors[0], 0x0107);
    EXPECT_EQ(controller.Slots[0], (TScopeSlot{K::ExtRegister, 7}));
    EXPECT_EQ(controller.Channels.Items[0].Description, "EXT REGISTER: 7");

    // An availability answer nobody asked the page for reads no set-up.
    TScopeController idle{module};
    module.OnUpdate = [&](TOxModule&, uint8_t f) { idle.ModuleUpdated(f); };
    module.ReadBufferRequest = false;
    module.AvailabilityRequest = true;
    Cycles(1);
    EXPECT_FALSE(module.ReadSettingsRequest);
}

TEST_F(ScopeControllerTest, AnswersOfAChainGivenUpStartNoRun) {
    // Given up with the settings write, then with the control write still to be answered
    // (the information is read in the settings write's cycle): the late answer goes no
    // further, and never starts a run in the view.
    for (int answered : {1, 2}) {
        controller.Slots[0] = {K::Register, 1};
        controller.Start();
        Cycles(answered);
        controller.AbandonChain();
        Cycles(3);
        EXPECT_FALSE(controller.Running()) << answered;
        EXPECT_EQ(controller.Runs(), 0) << answered;
        EXPECT_FALSE(module.WriteSettingsRequest || module.ReadInformationRequest ||
                     module.WriteControlRequest || module.ReadBufferRequest)
            << answered;
    }
}

TEST_F(ScopeControllerTest, ARunGoesOnOnItsControllerAndEndsInTheViewOtherwise) {
    Run("register 7 -5");
    controller.Slots[0] = {K::ExtRegister, 7};
    controller.Start(0x1234);
    Cycles(4);
    ASSERT_TRUE(controller.Running());
    clock += 50ms;
    Cycles(1);
    // The page left and entered again: its requests were cancelled, the run reads on.
    module.CancelRequests();
    EXPECT_TRUE(controller.Resume(0x1234));
    EXPECT_TRUE(module.ReadBufferRequest);
    const size_t before = controller.Channels.Items[0].Buffer.Count();
    clock += 50ms;
    Cycles(1);
    EXPECT_GT(controller.Channels.Items[0].Buffer.Count(), before);
    // A stop under way is asked again.
    controller.Stop();
    module.CancelRequests();
    EXPECT_TRUE(controller.Resume(0x1234));
    EXPECT_TRUE(module.WriteControlRequest);
    EXPECT_FALSE(module.ReadBufferRequest);
    EXPECT_TRUE(controller.ChainPending());

    // Another controller answers: the run ends in the view, its samples kept and fitted.
    module.CancelRequests();
    const size_t kept = controller.Channels.Items[0].Buffer.Count();
    EXPECT_FALSE(controller.Resume(0x4321));
    EXPECT_FALSE(controller.Running());
    EXPECT_FALSE(controller.ChainPending());
    EXPECT_FALSE(module.ReadBufferRequest);
    EXPECT_EQ(controller.InfoLines[0], "Stop");
    EXPECT_EQ(controller.Channels.Items[0].Buffer.Count(), kept);
    EXPECT_EQ(controller.Range.XHigh, int64_t(controller.Channels.Items[0].Buffer.Samples().back().Time));
    EXPECT_TRUE(controller.Resume(0x4321));  // nothing left to resume

    // The link went during a run: the same end; nothing to end once stopped.
    controller.Start(0x4321);
    Cycles(4);
    ASSERT_TRUE(controller.Running());
    EXPECT_TRUE(controller.EndRun());
    EXPECT_FALSE(controller.Running());
    EXPECT_FALSE(module.ReadBufferRequest);
    EXPECT_FALSE(controller.EndRun());
}

TEST_F(ScopeControllerTest, ABufferAnswerOutsideARunIsLeftAlone) {
    // A buffer read still on its way when the run ended, with more channels in the view
    // than the run had (a file of twelve channels): the view's channels stay as they are.
    Run("register 7 -5");
    controller.Slots[0] = {K::ExtRegister, 7};
    controller.Start();
    Cycles(4);
    ASSERT_TRUE(controller.Running());
    controller.EndRun();
    TScopeTrace file;
    for (int i = 0; i < 12; ++i) file.Channels.push_back({"REGISTER: 1", SlotColours[0], {{0, 1}, {10, 2}}});
    controller.LoadTrace(file);
    module.ReadBufferRequest = true;
    clock += 200ms;
    Cycles(1);
    for (const auto& c : controller.Channels.Items) EXPECT_EQ(c.Buffer.Count(), 2u);
    EXPECT_EQ(controller.ChannelSlots().size(), 10u);
}

TEST_F(ScopeControllerTest, SampleTimesStopAtTheirLastValueRatherThanWrap) {
    // At 65535 ms the 32-bit sample times end after 32769 records (times 0 to 32768 x
    // 65535): the run keeps what it has in time order.
    controller.Slots[0] = {K::Register, 1};
    controller.Settings.Interval = 0xFFFF;
    controller.Start();
    Cycles(4);
    ASSERT_TRUE(controller.Running());
    for (int i = 0; i < 1000 && controller.Records() < 40000; ++i) {
        clock += 40 * 65535ms;
        Cycles(1);
    }
    const auto& samples = controller.Channels.Items[0].Buffer.Samples();
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(controller.Records(), 32769u);
    EXPECT_GE(samples.front().Time, 0);
    EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end(),
                               [](const auto& a, const auto& b) { return a.Time < b.Time; }));
}

TEST_F(ScopeControllerTest, RangesFromAFileOrTheMouseStayWithinTheLimit) {
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    TScopeTrace file;
    file.Channels.push_back({"REGISTER: 1", SlotColours[0], {{0, 1}, {10, 2}}});
    const TScopeRange huge[] = {{0, Max, -Max, Max}, {-Max, 0, 0, Max}};
    for (const TScopeRange& r : huge) {
        file.Range = r;
        controller.LoadTrace(file);
        EXPECT_EQ(controller.Range, ClampRange(r));
        controller.SetRange(r);
        EXPECT_EQ(controller.Range, ClampRange(r));
        for (int i = 0; i < 100; ++i) controller.ZoomAt(controller.Range.XHigh / 2, ZoomOut);
        EXPECT_EQ(controller.Range, ClampRange(controller.Range));
    }
}

TEST_F(ScopeControllerTest, TheInfoListFollowsTheRunAndShowsWhereItEnded) {
    controller.Slots[0] = {K::Register, 1};
    controller.Settings.Interval = 1;
    controller.Start();
    Cycles(4);
    ASSERT_TRUE(controller.Running());
    // Read before the start: the controller had sampled nothing yet.
    EXPECT_EQ(controller.InfoList[5], "Sample Count : 0");
    controller.InfoPeriod = {};
    clock += 50ms;
    Cycles(1);
    EXPECT_EQ(controller.InfoList[5], "Sample Count : 51");
    // The records still held for the page: those of this read, not yet acknowledged.
    EXPECT_NE(controller.InfoList[2], "Avail        : 0");
    // A refresh during the run is no step of a chain: the control is not written again.
    EXPECT_FALSE(module.WriteControlRequest);

    controller.InfoPeriod = std::chrono::hours(1);
    clock += 30ms;
    Cycles(1);
    EXPECT_EQ(controller.InfoList[5], "Sample Count : 51");  // not every cycle
    controller.Stop();
    Cycles(2);
    ASSERT_FALSE(controller.Running());
    EXPECT_EQ(controller.InfoList[5], "Sample Count : 81");
    EXPECT_EQ(functions.back(), ofInfo);
    EXPECT_EQ(std::count(functions.begin(), functions.end(), ofUpdate), 2);
}

TEST_F(ScopeControllerTest, TheValueAxisFollowsTheRunUntilTheOperatorSetsIt) {
    Run("scope sine 2 5000 40");
    controller.Slots[0] = {K::ExtRegister, 2};
    controller.Settings.Interval = 1;
    controller.Start();
    Cycles(4);
    ASSERT_TRUE(controller.Running());
    EXPECT_TRUE(controller.ValuesFollowRun());
    clock += 45ms;  // more than a period: both halves of the sine
    Cycles(1);
    const TScopeRange r = controller.Range;
    EXPECT_LT(r.YLow, -5000);
    EXPECT_GT(r.YHigh, 5000);
    EXPECT_GE(r.YHigh - r.YLow, 10000 + 2 * 10000 / ScopeRulerSteps);
    EXPECT_EQ(r.XHigh, 1000);  // the time axis is left to the scrolling

    // A range set during the run stays, from the fields as from the mouse.
    for (const bool fields : {true, false}) {
        const TScopeRange set{0, 1000, -100, 100};
        if (fields) {
            controller.ApplyAxis(set);
        } else {
            controller.SetRange(set);
        }
        EXPECT_FALSE(controller.ValuesFollowRun());
        clock += 20ms;
        Cycles(1);
        EXPECT_EQ(controller.Range.YLow, -100);
        EXPECT_EQ(controller.Range.YHigh, 100);
    }
    // The next run follows its values again.
    controller.Stop();
    Cycles(2);
    controller.Start();
    Cycles(4);
    EXPECT_TRUE(controller.ValuesFollowRun());
}

TEST_F(ScopeControllerTest, RecordsLostWhileAwayLeaveAGapInTimeAndInTheFile) {
    controller.Slots[0] = {K::Register, 1};
    controller.Settings.Interval = 10;
    controller.Start();
    Cycles(4);
    ASSERT_TRUE(controller.Running());
    clock += 95ms;
    Cycles(1);
    const auto& b = controller.Channels.Items[0].Buffer;
    ASSERT_EQ(b.Samples().back().Time, 90);
    EXPECT_TRUE(controller.Gaps.empty());

    // The page is away for 30 s: the controller's ring of 2000 records runs over.
    module.CancelRequests();
    clock += 30s;
    ASSERT_TRUE(controller.Resume(0));
    for (int i = 0; i < 20 && b.Samples().back().Time < 30090; ++i) Cycles(1);
    // Every sample at its own record's time: the newest is the one made at 30.09 s.
    EXPECT_EQ(b.Samples().back().Time, 30090);
    EXPECT_EQ(controller.Records() + controller.Lost(), 3010u);
    EXPECT_GT(controller.Lost(), 900u);
    ASSERT_EQ(controller.Gaps.size(), 1u);
    EXPECT_EQ(controller.Gaps[0].From, 90);
    EXPECT_EQ(controller.Gaps[0].To, 100 + 10 * int64_t(controller.Lost()));
    EXPECT_EQ(b[10].Time, controller.Gaps[0].To);

    // The file keeps the times, and the gap is found again when it is read back.
    controller.Stop();
    Cycles(2);
    const std::vector<TScopeGap> gaps = controller.Gaps;
    controller.LoadTrace(controller.Trace());
    EXPECT_EQ(controller.Gaps, gaps);
    EXPECT_EQ(FindGaps(controller.Channels.Items[0].Buffer, 5).size(), b.Count() - 1);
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

    // The run's file, opened later, does not tell that rate: the spectrum takes the filter
    // panel's speed for it, not the Samp/sec of the run before.
    controller.Stop();
    Cycles(2);
    controller.LoadTrace(controller.Trace());
    EXPECT_EQ(controller.RunInterval(), 0);
    EXPECT_EQ(SpectrumSampleRate(controller.RunInterval(), controller.Info.SampPerSec, 1600), 1600.0);
}

}  // namespace
}  // namespace ryvorn
