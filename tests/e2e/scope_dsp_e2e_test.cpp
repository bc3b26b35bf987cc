// SPDX-License-Identifier: MIT
// ryvorn-cli scope spectrum, filters and filter on trace files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "tests/program/file_fixtures.h"
#include "tests/support/sim_process.h"
#include "views/scope_trace_file.h"

namespace ryvorn::testing {
namespace {

namespace fs = std::filesystem;

// Splits on '\n' with getline, so a trailing newline adds no empty last entry and empty text gives
// an empty vector; the spectrum tests count bars by this size.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A run of interval 10 ms whose channel 1 is a sine of 16 samples (6.25 Hz) around 500.
TScopeTrace SineRun(size_t count) {
    TScopeTrace trace;
    trace.Interval = 10;
    // The x span runs from 0 to the last sample's time, for example 9990 for 1000 samples, since
    // samples sit 10 ms apart starting at 0.
    trace.Range = {0, static_cast<int64_t>(10 * (count - 1)), -1000, 2000};
    TScopeTrace::TChannel channel;
    channel.Description = "EXT REGISTER: 3";
    channel.Color = 0x0000FF;
    for (size_t i = 0; i < count; ++i) {
        // One period spans 16 samples of 10 ms, that is 160 ms or 6.25 Hz; values swing from -500
        // at i = 12 to 1500 at i = 4.
        const double v = 500 + 1000 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 16);
        // Times are 10 * i milliseconds, matching Interval; lround rounds each value to the
        // nearest integer before the narrowing cast.
        channel.Samples.push_back({static_cast<int32_t>(10 * i), static_cast<int32_t>(std::lround(v))});
    }
    trace.Channels.push_back(channel);
    return trace;
}

TEST(ScopeDspCli, SpectrumOfASinePeaksAtItsFrequency) {
    TempFolder dir("cli-scope-spectrum");
    const std::string file = (dir.Path() / "run.csv").string();
    WriteScopeTrace(file, SineRun(1000));

    // At 10 ms the default rate is 100 samples per second; 1000 samples give a 512-point transform
    // with bars 100 / 512 = 0.1953125 Hz apart.
    auto r = RunCli({"scope", "spectrum", file});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto lines = Lines(r.Out);
    // 1000 samples: a 512-point transform, bars from 100 / 512 to 255 * 100 / 512 Hz.
    ASSERT_EQ(lines.size(), 255u);
    // Bar 1 is 0.1953125 Hz, printed with six decimals and followed by a tab.
    EXPECT_EQ(lines.front().substr(0, 9), "0.195312\t");
    EXPECT_EQ(lines[31].substr(0, 9), "6.250000\t");
    EXPECT_TRUE(Contains(lines[31], "\tFreq: 6.25 Hz, Amp: 1000.")) << lines[31];
    // Only the peak bar carries a mark, so exactly one line may contain "Freq:".
    int marked = 0;
    for (const auto& line : lines) marked += Contains(line, "Freq:") ? 1 : 0;
    EXPECT_EQ(marked, 1);

    // JSON, a given rate, and a range of 16 samples: 8 bars, the peak in bar 1 at 62.5 Hz.
    r = RunCli({"scope", "spectrum", file, "--from", "100", "--to", "250", "--rate", "1000", "--json"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The frequency field drops trailing zeros (62.5, 125), while the mark prints two decimals
    // (62.50).
    EXPECT_EQ(r.Out.find("[{\"frequency\": 62.5, \"amplitude\": "), 0u) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "\"mark\": \"Freq: 62.50 Hz, Amp: ")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "{\"frequency\": 125, \"amplitude\": ")) << r.Out;
    // Bars other than the peak carry a null mark.
    EXPECT_TRUE(Contains(r.Out, ", \"mark\": null}")) << r.Out;

    // Fewer than 4 samples in the range: no bar, and no failure.
    for (const auto& json : {std::string("--json"), std::string()}) {
        // Times 100 to 120 keep only three samples, too few for a transform; text output is then
        // empty and JSON an empty array, with exit status 0 either way.
        std::vector<std::string> args{"scope", "spectrum", file, "--from", "100", "--to", "120"};
        if (!json.empty()) args.push_back(json);
        r = RunCli(args);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Out, json.empty() ? "" : "[]\n");
    }
}

// A file with more samples than a channel holds is used without the rest, and the user
// is told on stderr (the description escaped), the exit status untouched.
TEST(ScopeDspCli, SamplesLeftOutOfATraceAreWarnedAbout) {
    TempFolder dir("cli-scope-left-out");
    const std::string file = (dir.Path() / "long.csv").string();
    // Three samples past the channel's maximum, so the warning must count exactly 3.
    TScopeTrace trace = SineRun(TScopeBuffer::MaxSamples + 3);
    // The control byte 0x01 must reach stderr escaped as the four characters \x01.
    trace.Channels[0].Description = "EXT\x01REGISTER";
    WriteScopeTrace(file, trace);
    const std::string out = (dir.Path() / "out.csv").string();
    // Both commands load the file the same way, so each must warn in the same words with its own
    // command name.
    const struct {
        const char* Command;
        std::vector<std::string> Options;
    } cases[] = {{"spectrum", {"--from", "0", "--to", "150"}},
                 {"filter", {"--type", "static", "--speed", "1000", "--cutoff", "2.5", "--out", out}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        std::vector<std::string> args{"scope", c.Command, file};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const auto r = RunCli(args);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        // stderr must hold only this one line: the truncation warns without failing the command.
        EXPECT_EQ(r.Err, "ryvorn-cli: warning: scope " + std::string(c.Command) + ": " + file +
                             ": Channel 1 (EXT\\x01REGISTER): 3 sample(s) beyond the maximum of 100000 "
                             "were left out\n");
    }
    // The filter still wrote its output from the samples it kept.
    EXPECT_TRUE(fs::exists(out));
}

TEST(ScopeDspCli, SpectrumRefusesFilesItCannotRead) {
    TempFolder dir("cli-scope-spectrum-bad");
    const std::string missing = (dir.Path() / "none.csv").string();
    auto r = RunCli({"scope", "spectrum", missing});
    // An unreadable file exits with 1, and the message carries the command's prefix.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err, "ryvorn-cli: scope spectrum: ")) << r.Err;

    const std::string broken = (dir.Path() / "broken.csv").string();
    std::string text = ScopeTraceText(SineRun(10), ',', '.');
    // The 12-character end marker "Data","End" becomes a row whose second field is not a number,
    // so the reader must report the line where parsing failed.
    const size_t end = text.find("\"Data\",\"End\"");
    ASSERT_NE(end, std::string::npos) << text;
    WriteBytes(broken, text.replace(end, 12, "\"12\",\"x\""));
    r = RunCli({"scope", "spectrum", broken});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err, "Error at Line")) << r.Err;

    const std::string empty = (dir.Path() / "empty.csv").string();
    TScopeTrace none = SineRun(10);
    // A file that parses but has no channel still has nothing to transform, so the command fails
    // instead of printing nothing.
    none.Channels.clear();
    WriteScopeTrace(empty, none);
    r = RunCli({"scope", "spectrum", empty});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err, "holds no channel")) << r.Err;
}

TEST(ScopeDspCli, FiltersListTheTable) {
    auto r = RunCli({"scope", "filters"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto lines = Lines(r.Out);
    // The table has 32 rows, indexes 0 to 31.
    ASSERT_EQ(lines.size(), 32u);
    // rfind with position 0 matches only at the start, so this is a prefix check; the columns are
    // index, name, type, speed, cutoff and a gain figure.
    EXPECT_EQ(lines[0].rfind("0\tStatic Freq 1 Hz   1000Samp/sec\tStatic\t1000\t1\t101771.67", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[31].rfind("31\tDynamic Freq 25 Hz   1600Samp/sec\tDynamic\t1600\t25\t284.79", 0), 0u)
        << lines[31];

    r = RunCli({"scope", "filters", "--json"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, 2), "[{");
    // The name keeps a comma as its decimal mark ("1,4"), while the cutoff field is a JSON number
    // (1.4).
    EXPECT_TRUE(Contains(r.Out,
                         "{\"index\": 2, \"name\": \"Static Freq 1,4 Hz 1000Samp/sec\", \"type\": "
                         "\"Static\", \"speed\": 1000, \"cutoff\": 1.4, \"G\": "))
        << r.Out;
}

TEST(ScopeDspCli, FilterAddsOrReplacesTheFilteredChannel) {
    TempFolder dir("cli-scope-filter");
    const std::string file = (dir.Path() / "run.csv").string();
    const std::string out = (dir.Path() / "out.csv").string();
    TScopeTrace run = SineRun(400);
    // Channel 1 constant: every filter gives it back unchanged.
    for (auto& s : run.Channels[0].Samples) s.Value = 4321;
    WriteScopeTrace(file, run);

    auto r = RunCli({"scope", "filter", file, "--type", "static", "--speed", "1000", "--cutoff", "2.5",
                     "--average", "50", "--out", out});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    TScopeTrace filtered = ReadScopeTrace(out);
    // Without --clear the filtered channel is appended after the source channel.
    ASSERT_EQ(filtered.Channels.size(), 2u);
    EXPECT_EQ(filtered.Channels[1].Description, "Static Freq 2,5 Hz 1000Samp/sec");
    EXPECT_EQ(filtered.Channels[1].Color, 0x008000u);
    // With a constant input the static filter, even with --average 50, reproduces every sample's
    // value and time.
    EXPECT_EQ(filtered.Channels[1].Samples, run.Channels[0].Samples);
    EXPECT_EQ(filtered.Interval, run.Interval);
    EXPECT_EQ(filtered.Range, run.Range);

    // Without --clear a third channel; with it the second is reused and the rest dropped,
    // so filtering twice with --clear leaves two.
    r = RunCli({"scope", "filter", out, "--type", "dynamic", "--speed", "1600", "--cutoff", "10", "--damping",
                "1", "--out", out});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    ASSERT_EQ(ReadScopeTrace(out).Channels.size(), 3u);
    // Running with --clear twice checks that the second channel is reused, not appended again.
    for (int i = 0; i < 2; ++i) {
        r = RunCli({"scope", "filter", out, "--type", "dynamic", "--speed", "1600", "--cutoff", "10",
                    "--clear", "--damping", "1", "--out", out});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }
    filtered = ReadScopeTrace(out);
    ASSERT_EQ(filtered.Channels.size(), 2u);
    EXPECT_EQ(filtered.Channels[1].Description, "Dynamic Freq 10 Hz   1600Samp/sec");
    EXPECT_EQ(filtered.Channels[1].Color, 0xFF0000u);
    // Damping 1 from 0: half of the value first.
    EXPECT_EQ(filtered.Channels[1].Samples[0].Value, 2160);
    // By the last of 400 samples the damped filter has settled on the constant input.
    EXPECT_EQ(filtered.Channels[1].Samples.back().Value, 4321);
}

TEST(ScopeDspCli, FilterRefusesWhatTheTableDoesNotHoldAndWritesNothing) {
    TempFolder dir("cli-scope-filter-bad");
    const std::string file = (dir.Path() / "run.csv").string();
    const std::string out = (dir.Path() / "out.csv").string();
    WriteScopeTrace(file, SineRun(50));
    struct Case {
        std::vector<std::string> Args;
        int Code;
        std::string Err;
    };
    // Every bad combination is a usage error with exit status 2, and its message names the
    // rejected option or lists the allowed cutoffs.
    const std::vector<Case> cases = {
        {{"--type", "static", "--speed", "1000", "--cutoff", "2"},
         2,
         "cutoffs: 1, 1.4, 2.5, 3.5, 5, 10, 15, 25"},
        {{"--type", "fast", "--speed", "1000", "--cutoff", "5"}, 2, "--type"},
        {{"--type", "static", "--speed", "1200", "--cutoff", "5"}, 2, "--speed"},
        {{"--type", "static", "--speed", "1000", "--cutoff", "5", "--damping", "8"}, 2, "--damping"},
        {{"--type", "static", "--speed", "1000", "--cutoff", "5", "--average", "-1"}, 2, "--average"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"scope", "filter", file, "--out", out};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const auto r = RunCli(args);
        EXPECT_EQ(r.ExitCode, c.Code) << r.Err;
        EXPECT_TRUE(Contains(r.Err, c.Err)) << r.Err;
        // No output file may exist after any rejected case, so options are checked before anything
        // is written.
        EXPECT_FALSE(fs::exists(out));
    }
    const auto r = RunCli({"scope", "filter", (dir.Path() / "none.csv").string(), "--type", "static",
                           "--speed", "1000", "--cutoff", "5", "--out", out});
    // A missing input is a run failure (1), not a usage error (2), and it also writes nothing.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace ryvorn::testing
