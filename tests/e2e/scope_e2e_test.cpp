// SPDX-License-Identifier: MIT
// ryvorn-cli's scope against ryvorn-sim over a pty and over UDP: a run of every kind whose
// trace file holds the simulator's values, a trigger that fires and one that never does,
// a sine run whose spectrum peaks at the sine's frequency, and the set-up read and written.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/support/sim_link_test.h"
#include "views/scope_trace_file.h"

namespace ryvorn::testing {
namespace {

namespace fs = std::filesystem;

// The suite is parameterised on a bool and takes its simulator, folder and Cli helper from
// SimLinkTest; each test writes its trace to run.csv in that folder.
struct ScopeE2E : SimLinkTest {
    ScopeE2E() : SimLinkTest("scope-e2e") {}
    std::string csv = (dir / "run.csv").string();
};

// true runs each test over the pty, false over UDP, so every test runs twice.
INSTANTIATE_TEST_SUITE_P(PtyAndUdp, ScopeE2E, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pty" : "Udp"; });

TEST_P(ScopeE2E, ARunOfEveryKindHoldsTheSimulatorsValues) {
    // These simulator commands set the values that the channels below must read back unchanged in
    // every sample.
    for (const char* command : {"register 5 1234", "indicator 3 -1234 2 136", "io input 4 1", "io input 8 0",
                                "io output 1 1", "io marker 2 1"})
        ASSERT_TRUE(sim.Command(command)) << command;
    // Slot 7 is left out on purpose: it must list as NONE, and the trace file must hold only the
    // seven slots that were set.
    const auto run = Cli({"scope",
                          "--channel",
                          "1=REGISTER:2",
                          "--channel",
                          "2=ext_register:5",
                          "--channel",
                          "3=INDICATOR:3",
                          "--channel",
                          "4=INPUT:3",
                          "--channel",
                          "5=OUTPUT:200",
                          "--channel",
                          "6=MERKER:401",
                          "--channel",
                          "8=INPUT:7",
                          "--interval",
                          "20",
                          "--samples",
                          "40",
                          "--out",
                          csv});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Slot 2: EXT REGISTER 5\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Slot 7: NONE\n")) << run.Out;
    // Seven channels at 4 bytes each give 28; with one channel the size is 4, as the set-up test
    // shows.
    EXPECT_TRUE(Contains(run.Out, "Sample Size  : 28\n")) << run.Out;
    // An interval of 20 ms gives 1000 / 20 = 50 samples per second.
    EXPECT_TRUE(Contains(run.Out, "Samples: 40\nSample rate: 50\nTrace file: " + csv + "\n")) << run.Out;

    const TScopeTrace trace = ReadScopeTrace(csv);
    EXPECT_EQ(trace.Interval, 20);
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"REGISTER: 2", 200}, {"EXT REGISTER: 5", 1234}, {"INDICATOR: 3", -123}, {"INPUT: 3", 300},
        {"OUTPUT: 200", 300}, {"MERKER: 401", 300},      {"INPUT: 7", 100}};
    ASSERT_EQ(trace.Channels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Empty slot 7 is skipped, so trace channel 6 is slot 8.
        const auto& c = trace.Channels[i];
        EXPECT_EQ(c.Description, expected[i].first);
        ASSERT_EQ(c.Samples.size(), 40u) << c.Description;
        for (size_t k = 0; k < c.Samples.size(); ++k) {
            EXPECT_EQ(c.Samples[k].Time, static_cast<int32_t>(20 * k));
            EXPECT_EQ(c.Samples[k].Value, expected[i].second) << c.Description << " sample " << k;
        }
    }
    EXPECT_EQ(trace.Channels[6].Color, 0xC0C0C0u);  // slot 8: silver
    EXPECT_EQ(trace.Range.XLow, 0);
    // 20 ms times the 39 steps between 40 samples gives 780.
    EXPECT_EQ(trace.Range.XHigh, 780);
    // The y range only has to cover the lowest and highest values, -123 and 1234.
    EXPECT_LE(trace.Range.YLow, -123);
    EXPECT_GE(trace.Range.YHigh, 1234);
    const auto stats = sim.Query("scope stats");
    ASSERT_TRUE(stats);
    // After the run, no sample was lost and sampling had stopped.
    EXPECT_TRUE(Contains(*stats, "lost=0 status=0")) << *stats;
}

TEST_P(ScopeE2E, ATriggerThatFiresAndOneThatNeverDoes) {
    ASSERT_TRUE(sim.Command("scope sine 6 1000 50"));
    // Only the --above level can be crossed here, so the capture starts where the value first
    // exceeds 900.
    const auto fired =
        Cli({"scope", "--channel", "1=EXT_REGISTER:6", "--trigger", "1", "--above", "900", "--below", "-5000",
             "--interval", "5", "--samples", "30", "--out", csv, "--json"});
    ASSERT_EQ(fired.ExitCode, 0) << fired.Err;
    EXPECT_TRUE(Contains(fired.Out, "\"trigger\": true")) << fired.Out;
    EXPECT_TRUE(Contains(fired.Out, "\"higher\": 900")) << fired.Out;
    const TScopeTrace trace = ReadScopeTrace(csv);
    ASSERT_EQ(trace.Channels.size(), 1u);
    const auto& s = trace.Channels[0].Samples;
    ASSERT_EQ(s.size(), 30u);
    EXPECT_GT(s[0].Value, 900);
    // The sine goes on from where it fired: 50 samples a period.
    EXPECT_LT(s[25].Value, -900);

    // Neither trigger level is ever reached, and --seconds 1 bounds the wait.
    const auto never = Cli({"scope", "--channel", "1=EXT_REGISTER:6", "--trigger", "1", "--above", "5000",
                            "--below", "-5000", "--interval", "5", "--samples", "30", "--seconds", "1"});
    EXPECT_EQ(never.ExitCode, 1);
    EXPECT_TRUE(
        Contains(never.Err, "ryvorn-cli: scope: channel 1 holds 0 of 30 samples after 1 s (Trigger armed)"))
        << never.Err;
    // The run was stopped.
    EXPECT_TRUE(Contains(sim.Query("scope stats").value_or(""), "status=0"));
}

TEST_P(ScopeE2E, ASineRunsSpectrumPeaksAtItsFrequency) {
    // 40 samples a period at 5 ms: 5 Hz. 1000 samples give a 512-point transform at 200
    // samples per second, bars 200 / 512 Hz apart: the peak is the bar nearest 5 Hz.
    ASSERT_TRUE(sim.Command("scope sine 7 10000 40"));
    const auto run =
        Cli({"scope", "--channel", "1=EXT_REGISTER:7", "--interval", "5", "--samples", "1000", "--out", csv});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto spectrum = RunCli({"scope", "spectrum", csv});
    ASSERT_EQ(spectrum.ExitCode, 0) << spectrum.Err;
    // The highest bar is the one nearest 5 Hz; the sine's leakage may mark its neighbour.
    constexpr double bin = 200.0 / 512;
    std::istringstream lines(spectrum.Out);
    size_t bars = 0;
    double peak = 0, highest = -1;
    // bars grows once per line, so it counts every bar printed.
    for (std::string line; std::getline(lines, line); ++bars) {
        std::istringstream fields(line);
        double frequency = 0, amplitude = 0;
        fields >> frequency >> amplitude;
        if (amplitude > highest) {
            highest = amplitude;
            peak = frequency;
        }
        if (Contains(line, "Freq:")) {
            // The mark may sit on the neighbouring bar, so it gets one and a half bars of
            // tolerance, while the highest bar below gets only half a bar.
            EXPECT_NEAR(frequency, 5.0, bin * 1.5) << line;
        }
    }
    EXPECT_EQ(bars, 255u);
    EXPECT_NEAR(peak, 5.0, bin / 2) << spectrum.Out;
    // Leakage spreads the sine's energy over neighbouring bars, so the peak is checked only
    // against a lower bound.
    EXPECT_GT(highest, 5000) << spectrum.Out;
}

TEST_P(ScopeE2E, SetupReadAndWritten) {
    // With no --samples or --out, the command only writes the set-up and prints it back.
    const auto written = Cli({"scope", "--channel", "2=INPUT:150", "--interval", "0", "--trigger", "3"});
    ASSERT_EQ(written.ExitCode, 0) << written.Err;
    EXPECT_TRUE(Contains(written.Out, "Interval: 0\n")) << written.Out;
    EXPECT_TRUE(Contains(written.Out, "Trigger channel: 3\n")) << written.Out;
    EXPECT_TRUE(Contains(written.Out, "Slot 1: NONE\nSlot 2: INPUT 150\n")) << written.Out;
    EXPECT_TRUE(Contains(written.Out, "Sample Size  : 4\n")) << written.Out;
    // An interval of 0 is reported as 1000 samples per second.
    EXPECT_TRUE(Contains(written.Out, "Samp/sec     : 1000\n")) << written.Out;
    // Read back: what was not given keeps its value.
    const auto read = Cli({"scope", "--json"});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    EXPECT_TRUE(Contains(read.Out, "{\"slot\": 2, \"kind\": \"INPUT\", \"index\": 150}")) << read.Out;
    EXPECT_TRUE(Contains(read.Out, "\"trigger_channel\": 3")) << read.Out;

    const auto bad = Cli({"scope", "--channel", "1=OUTPUT:150"});
    // The index is out of range for its kind, a usage error with exit status 2.
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_TRUE(Contains(bad.Err, "OUTPUT takes the indexes 200 to 399")) << bad.Err;
    // With the scope turned off in the simulator, even reading the set-up fails with exit status
    // 1.
    ASSERT_TRUE(sim.Command("scope off"));
    const auto off = Cli({"scope"});
    EXPECT_EQ(off.ExitCode, 1);
    EXPECT_TRUE(Contains(off.Err, "the controller has no scope")) << off.Err;
}

TEST_P(ScopeE2E, CtrlCOrSigtermDuringARunStopsTheControllersSampling) {
    for (const int signal : {SIGINT, SIGTERM}) {
        // Through a shell that becomes the program, so that its error output is read too.
        std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", CliProgram()};
        for (const auto& a : GetParam() ? sim.SerialOptions() : sim.UdpOptions()) argv.push_back(a);
        // 100000 samples and 600 seconds keep the run from ending before the signal arrives.
        for (const char* a : {"scope", "--channel", "1=EXT_REGISTER:5", "--interval", "10", "--samples",
                              "100000", "--seconds", "600"})
            argv.push_back(a);
        ChildProcess cli(argv);
        ASSERT_TRUE(cli.Started());
        // Signalled once the controller samples (and the command reads its buffer).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string stats;
        // Polls every 20 ms, for up to 20 seconds, until the controller reports the sampling
        // status.
        while (!Contains(stats, "status=8192") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stats = sim.Query("scope stats").value_or("");
        }
        ASSERT_TRUE(Contains(stats, "status=8192")) << stats;
        ::kill(cli.Pid(), signal);
        // WaitForPart yields the rest of the line after the prefix, which must say that the run
        // was stopped.
        const auto said = cli.WaitForPart("ryvorn-cli: scope: interrupted", std::chrono::seconds(10));
        ASSERT_TRUE(said) << signal;
        EXPECT_EQ(*said, "; the run was stopped");
        ASSERT_TRUE(cli.WaitForEnd(std::chrono::seconds(10))) << signal;
        // An interrupted run exits with status 1 for both SIGINT and SIGTERM.
        EXPECT_EQ(cli.Stop(), 1) << signal;
        // The controller samples no more.
        EXPECT_TRUE(Contains(sim.Query("scope stats").value_or(""), "status=0")) << signal;
    }
}

}  // namespace
}  // namespace ryvorn::testing
