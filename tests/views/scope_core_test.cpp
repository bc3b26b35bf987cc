// SPDX-License-Identifier: MIT
// The scope's rules without a page: descriptors, sample conversions, ranges, zoom, cursor
// and the trace file.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "base/number_format.h"
#include "views/scope_channel.h"
#include "views/scope_ranges.h"
#include "views/scope_trace_file.h"

namespace ryvorn {
namespace {

using K = TScopeKind;

// Each slot and descriptor pair is checked in both directions, so encoding and decoding must agree
// on every listed kind.
TEST(ScopeDescriptor, EncodeAndDecode) {
    const struct {
        TScopeSlot Slot;
        uint16_t Descriptor;
    } cases[] = {
        {{K::None, 0}, 0x0000},        {{K::Register, 5}, 0x0005},      {{K::Register, 10}, 0x000A},
        {{K::ExtRegister, 1}, 0x0101}, {{K::ExtRegister, 250}, 0x01FA}, {{K::Indicator, 100}, 0x0264},
        {{K::Input, 150}, 0x0397},     {{K::Input, 0}, 0x0301},         {{K::Output, 200}, 0x0401},
        {{K::Merker, 600}, 0x05C9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDescriptor(c.Slot), c.Descriptor) << c.Slot.Index;
        EXPECT_EQ(DecodeDescriptor(c.Descriptor), c.Slot) << c.Descriptor;
    }
    // Kind bits that name no kind read as NONE; an index outside the range is clamped.
    for (uint16_t d : {0x0601, 0x0F05, 0x0A00}) EXPECT_EQ(DecodeDescriptor(d).Kind, K::None) << d;
    // An index byte that is out of range for Register does not survive decoding: it reads as
    // Register 1.
    EXPECT_EQ(DecodeDescriptor(0x00FF), (TScopeSlot{K::Register, 1}));
    // The kind is taken from bits 8 to 11 only: 0x3305 decodes as an Input just as 0x0305 would.
    EXPECT_EQ(DecodeDescriptor(0x3305), (TScopeSlot{K::Input, 4}));  // bits 12 to 15 are not the kind
    // A kind change keeps an index inside the new range, else takes the first.
    EXPECT_EQ(ClampIndex(K::Output, 250), 250);
    // Output's first index is 200, as the Output 200 case above shows, so 150 is replaced by 200
    // rather than kept.
    EXPECT_EQ(ClampIndex(K::Output, 150), 200);
    // 0 is inside Input's range, since Input 0 encodes above, so it is kept.
    EXPECT_EQ(ClampIndex(K::Input, 0), 0);
}

// The same raw word converts differently by kind. Register reads it as signed, so 0xFFFFFFFF gives
// -1, while ExtRegister 123456 passes through unchanged.
TEST(ScopeDescriptor, SampleConversions) {
    const struct {
        K Kind;
        uint32_t Raw;
        int32_t Value;
    } cases[] = {
        {K::Indicator, 0x00FFFFF6, -1},
        {K::Indicator, 0x8AFFFFF6, -1},  // flags and decimals on top
        {K::Indicator, 255, 25},
        {K::Indicator, 0x97000FFF, 409},
        {K::Indicator, 0x00800000, -838860},
        {K::Indicator, 0xFFFFFFF5, -1},
        {K::Input, 5, 300},
        {K::Input, 0, 100},
        {K::Output, 0x80000000, 300},
        {K::Merker, 0, 100},
        {K::Register, 0xFFFFFFFF, -1},
        {K::ExtRegister, 123456, 123456},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertSample(c.Kind, c.Raw), c.Value) << c.Raw;
}

TEST(ScopeRanges, NiceRange) {
    const struct {
        int64_t Lo, Hi, NiceLo, NiceHi;
    } cases[] = {
        {0, 5, 0, 10},  // narrower than the steps
        {0, 10, 0, 20},
        {0, 100, 0, 100},
        {0, 1000, 0, 1000},
        {-1000, 1000, -1000, 1000},
        {0, 123456, 0, 130000},
        // Lowering lo to a multiple of the step must not leave hi out: the step grows.
        {-5, 95, -15, 135},
        {3, 47, 0, 60},
        {-123, 4567, -600, 5400},
    };
    // NiceRange works in place on lo and hi. The loop copies each case so that the originals stay
    // available for the containment checks.
    for (const auto& c : cases) {
        int64_t lo = c.Lo, hi = c.Hi;
        NiceRange(ScopeRulerSteps, lo, hi);
        EXPECT_EQ(lo, c.NiceLo) << c.Lo << ".." << c.Hi;
        EXPECT_EQ(hi, c.NiceHi) << c.Lo << ".." << c.Hi;
        // The rounded range must always contain the input range, whatever the rounding did.
        EXPECT_LE(lo, c.Lo);
        EXPECT_GE(hi, c.Hi);
    }
}

TEST(ScopeRanges, HugeRangesAreKeptWithinTheLimit) {
    // Typed or read from a file: spans past 64 bits used to hang the nice range or wrap.
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    // The cases include extreme bounds, reversed pairs (Max before Min) and a Y span of only 5 at
    // the top of int64, so none of them can be widened without care.
    const TScopeRange cases[] = {
        {0, 10, 0, Max},   {Min, Max, Min, Max},    {Max, Min, Max, Min},
        {-5, Max, Min, 5}, {0, 1000, Max - 5, Max},
    };
    // This check accepts bounds up to twice ScopeRangeLimit; the zoom loop below separately checks
    // that XHigh stays within the limit itself.
    const auto within = [](const TScopeRange& r) {
        for (int64_t bound : {r.XLow, r.XHigh, r.YLow, r.YHigh})
            if (bound < -2 * ScopeRangeLimit || bound > 2 * ScopeRangeLimit) return false;
        return true;
    };
    for (const auto& c : cases) {
        const TScopeRange r = ApplyAxisFields(c);
        EXPECT_TRUE(within(r)) << c.XLow << " " << c.XHigh << " " << c.YLow << " " << c.YHigh;
        // Even a reversed or degenerate input must come out with a strictly positive width on both
        // axes.
        EXPECT_GT(r.XHigh, r.XLow);
        EXPECT_GT(r.YHigh, r.YLow);
        // Clamping twice must give the same result as clamping once, so a clamped range is stable
        // when it is stored and read back.
        EXPECT_EQ(ClampRange(c), ClampRange(ClampRange(c)));
    }
    // Zooming out again and again stops at the limit, in both modes.
    for (bool scrolling : {false, true}) {
        TScopeRange r{0, 1000, 0, 10};
        // With no limit, 200 steps would overflow int64 long before the end, whether each step
        // doubles the width or widens it by half.
        for (int i = 0; i < 200; ++i) Zoom(r, r.XLow + (r.XHigh - r.XLow) / 2, ZoomOut, scrolling);
        EXPECT_TRUE(within(r)) << scrolling;
        EXPECT_LE(r.XHigh, ScopeRangeLimit);
    }
}

// Builds one channel per value list, with sample i placed at time i * step. An empty list gives a
// channel with no samples.
TScopeChannels Channels(std::initializer_list<std::vector<int32_t>> values, int32_t step) {
    TScopeChannels channels;
    for (const auto& v : values) {
        TScopeChannel c;
        for (size_t i = 0; i < v.size(); ++i) c.Append(static_cast<int32_t>(i) * step, v[i]);
        channels.Items.push_back(std::move(c));
    }
    return channels;
}

TEST(ScopeRanges, BestFit) {
    // No channels gives an empty optional rather than a range.
    EXPECT_FALSE(BestFit({}, 10));
    auto fit = BestFit(Channels({{0, 100, 50}, {-100, 20}}, 10), 10);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->XLow, 0);
    EXPECT_EQ(fit->XHigh, 20);  // three samples of channel 1 at 10 ms
    // The value axis must reach beyond both extremes, -100 and 100, by more than 20 on each side.
    EXPECT_LE(fit->YLow, -100 - 20 - 1);
    EXPECT_GE(fit->YHigh, 100 + 20 + 1);
    // Interval 0 counts samples; a flat trace still gets s steps.
    fit = BestFit(Channels({{7, 7, 7, 7}}, 1), 0);
    // With interval 0 the helper's step of 1 puts the fourth sample at time 3, which becomes the
    // end of the time axis.
    EXPECT_EQ(fit->XHigh, 3);
    // A trace whose values are all equal still gets a value span of at least ScopeRulerSteps, so
    // the axis never has zero height.
    EXPECT_GE(fit->YHigh - fit->YLow, ScopeRulerSteps);
    EXPECT_LE(fit->YLow, 7);
    EXPECT_GE(fit->YHigh, 7);
}

TEST(ScopeRanges, Zoom) {
    const struct {
        TScopeRange Before;
        int64_t C;
        int Factor;
        bool Scrolling, Applied;
        int64_t Low, High;
    } cases[] = {
        {{0, 1000, 0, 10}, 500, ZoomIn, false, true, 250, 750},
        {{0, 1000, 0, 10}, 500, ZoomOut, false, true, 0, 2000},  // would start below 0
        {{1000, 2000, 0, 10}, 1500, ZoomOut, false, true, 750, 2250},
        {{0, 18, 0, 10}, 9, ZoomIn, false, false, 0, 18},  // width 9: ignored
        {{0, 1000, 0, 10}, 0, ZoomIn, false, false, 0, 1000},
        // Scrolling: X low stays 0, zoom out widens by half, zoom in halves.
        {{0, 1000, 0, 10}, 500, ZoomOut, true, true, 0, 1500},
        {{0, 1000, 0, 10}, 500, ZoomIn, true, true, 0, 500},
        {{0, 18, 0, 10}, 9, ZoomIn, true, false, 0, 18},
    };
    for (const auto& c : cases) {
        TScopeRange r = c.Before;
        // When Applied is false, Low and High equal the Before range, so a zoom that is refused
        // must leave the range untouched.
        EXPECT_EQ(Zoom(r, c.C, c.Factor, c.Scrolling), c.Applied);
        EXPECT_EQ(r.XLow, c.Low);
        EXPECT_EQ(r.XHigh, c.High);
    }
}

TEST(ScopeRanges, CursorLinesAndShift) {
    TScopeChannels channels = Channels({{5, 6, 7}, {}}, 10);
    // Channel 0 now holds 100 samples at 10 ms apart, with values 5, 6, 7 and then 3 to 99.
    // Channel 1 stays empty.
    for (int i = 3; i < 100; ++i) channels.Items[0].Append(i * 10, i);
    TScopeRange range{0, 100, 0, 100};
    TScopeCursor cursor;
    // Switching the cursor on puts it at the middle of the view: range 0..100 gives time 50, which
    // is sample index 5.
    ToggleCursor(cursor, channels, range);
    ASSERT_TRUE(cursor.On);
    EXPECT_EQ(cursor.Sample, 5u);  // the middle, 50 ms
    auto lines = CursorInfoLines(cursor, channels);
    EXPECT_EQ(lines[0], "Channel:      1");
    EXPECT_EQ(lines[1], "Minimum:      3");
    EXPECT_EQ(lines[2], "Maximum:     99");
    EXPECT_EQ(lines[3], "Cursor Value:      5");
    EXPECT_EQ(lines[4], "Cursor Time :  0.050");
    // The width of 100 is kept. XHigh is the cursor's 250 plus a fifth of the width (20), which
    // gives 270.
    MoveCursor(cursor, channels, range, 20);  // 250 ms: the view follows, a fifth to spare
    EXPECT_EQ(cursor.Sample, 25u);
    EXPECT_EQ(range.XHigh, 270);
    EXPECT_EQ(range.XLow, 170);
    // A move past the start stops at sample 0. The view again keeps a fifth of its width as
    // margin, this time on the left, at -20.
    MoveCursor(cursor, channels, range, -1000);
    EXPECT_EQ(cursor.Sample, 0u);
    EXPECT_EQ(range.XLow, -20);
    ToggleCursor(cursor, channels, range);
    EXPECT_FALSE(cursor.On);
    // Once the cursor is off, the value line is blank instead of showing a stale value.
    EXPECT_EQ(CursorInfoLines(cursor, channels)[3], "");
    // An empty active channel or none at all: no cursor.
    channels.Active = 1;
    ToggleCursor(cursor, channels, range);
    EXPECT_FALSE(cursor.On);
    ToggleCursor(cursor, TScopeChannels{}, range);
    EXPECT_FALSE(cursor.On);
}

TEST(ScopeBuffer, KeepsAtMostItsSamplesAndTheirExtremes) {
    TScopeChannel c;
    EXPECT_EQ(c.FirstSampleTime, -1);
    // 100001 appends at times 3 to 100003, with values cycling -3 to 3, go beyond the capacity.
    // The count stops at MaxSamples.
    for (int i = 0; i < 100001; ++i) c.Append(i + 3, i % 7 - 3);
    EXPECT_EQ(c.Buffer.Count(), TScopeBuffer::MaxSamples);
    EXPECT_EQ(c.Buffer.Minimum(), -3);
    EXPECT_EQ(c.Buffer.Maximum(), 3);
    // FirstSampleTime keeps the time of the first append, 3, even though the buffer has reached
    // its cap.
    EXPECT_EQ(c.FirstSampleTime, 3);
    // Last moves to the final sample. Next then fails because there is nothing after it, and
    // Previous steps back one, to MaxSamples - 2.
    EXPECT_TRUE(c.Buffer.Last());
    EXPECT_FALSE(c.Buffer.Next());
    EXPECT_TRUE(c.Buffer.Previous());
    EXPECT_EQ(c.Buffer.Cursor(), TScopeBuffer::MaxSamples - 2);
}

// The second channel is empty so that a channel written with only its header and end records is
// also covered.
TScopeTrace SampleTrace() {
    TScopeTrace t;
    t.Interval = 10;
    t.StartMoment = 46000.5;
    t.Range = {0, 20, -50, 150};
    t.Channels.push_back({"REGISTER: 5", scope_colour::Red, {{0, 1}, {10, -2}, {20, 300}}});
    t.Channels.push_back({"INPUT: 150", scope_colour::Blue, {}});
    return t;
}

TEST(ScopeTraceFile, TextIsExactAndReadsBack) {
    // Each record is two quoted fields ending in CRLF. The header comes first, then for each
    // channel its name, colour as a decimal number, column titles, samples and a closing Data/End
    // record.
    const std::string expected =
        "\"INTERVAL TIME\",\"10\"\r\n\"StartDateTime\",\"46000.5\"\r\n\"Ver-Axis min\",\"-50\"\r\n"
        "\"Ver-Axis max\",\"150\"\r\n\"Hor-Axis min\",\"0\"\r\n\"Hor-Axis max\",\"20\"\r\n"
        "\"Chn\",\"REGISTER: 5\"\r\n\"LineColor\",\"255\"\r\n\"Data X\",\"Data Y\"\r\n"
        "\"0\",\"1\"\r\n\"10\",\"-2\"\r\n\"20\",\"300\"\r\n\"Data\",\"End\"\r\n"
        "\"Chn\",\"INPUT: 150\"\r\n\"LineColor\",\"16711680\"\r\n\"Data X\",\"Data "
        "Y\"\r\n\"Data\",\"End\"\r\n";
    EXPECT_EQ(ScopeTraceText(SampleTrace(), ',', '.'), expected);
    // A decimal comma and a list separator of ';' as the configuration may set them.
    const std::string semicolon = ScopeTraceText(SampleTrace(), ';', ',');
    // The decimal separator applies to the fractional start moment; the list separator sits
    // between the fields.
    EXPECT_NE(semicolon.find("\"StartDateTime\";\"46000,5\""), std::string::npos);
    // Each text is parsed with the separators it was written with, and both must give back the
    // same trace.
    for (const auto& [text, list, decimal] :
         std::vector<std::tuple<std::string, char, char>>{{expected, ',', '.'}, {semicolon, ';', ','}}) {
        const TScopeTraceLoad load = ParseScopeTrace(text, list, decimal);
        ASSERT_EQ(load.Error, "");
        const TScopeTrace& t = load.Trace;
        EXPECT_EQ(t.Interval, 10);
        EXPECT_EQ(t.StartMoment, 46000.5);
        EXPECT_EQ(t.Range, SampleTrace().Range);
        ASSERT_EQ(t.Channels.size(), 2u);
        EXPECT_EQ(t.Channels[0].Description, "REGISTER: 5");
        EXPECT_EQ(t.Channels[0].Color, scope_colour::Red);
        EXPECT_EQ(t.Channels[0].Samples, SampleTrace().Channels[0].Samples);
        EXPECT_EQ(t.Channels[0].Values(), (std::vector<double>{1, -2, 300}));
        // Times 10 and 20 fall within 5..20, so the upper bound is inclusive and sample 0 is left
        // out.
        EXPECT_EQ(t.Channels[0].ValuesBetween(5, 20), (std::vector<double>{-2, 300}));
        EXPECT_TRUE(t.Channels[1].Samples.empty());
    }
}

TEST(ScopeTraceFile, FilesWrittenAndTheirFaults) {
    // The directory name includes the process id, so test processes running at the same time do
    // not share files.
    const auto dir = std::filesystem::temp_directory_path() / ("scope_trace_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "run.csv").string();
    WriteScopeTrace(file, SampleTrace());
    EXPECT_EQ(ReadScopeTrace(file).Channels[0].Samples.size(), 3u);

    // Without "INTERVAL TIME" the first record holds the start moment.
    TScopeTrace noInterval = SampleTrace();
    // With no interval set, the INTERVAL TIME record is not written, so StartDateTime becomes the
    // first record.
    noInterval.Interval.reset();
    TScopeTraceLoad load = ParseScopeTrace(ScopeTraceText(noInterval, ',', '.'), ',', '.');
    EXPECT_EQ(load.Error, "");
    EXPECT_FALSE(load.Trace.Interval);
    EXPECT_EQ(load.Trace.StartMoment, 46000.5);

    // A sample that does not parse ends the load; what came before stays.
    std::string bad = ScopeTraceText(SampleTrace(), ',', '.');
    // Exactly 9 characters are replaced: the quoted pair for the second sample of channel 0.
    bad.replace(bad.find("\"10\",\"-2\""), 9, "\"10\",\"x2\"");
    load = ParseScopeTrace(bad, ',', '.');
    EXPECT_EQ(load.Error, "Error at Line [11] occured, values [10,x2]");
    ASSERT_EQ(load.Trace.Channels.size(), 1u);
    // Only the sample before the bad line is kept, and the second channel is never reached.
    EXPECT_EQ(load.Trace.Channels[0].Samples.size(), 1u);
    // A missing file throws, whereas a text that fails to parse reports through Error instead.
    EXPECT_THROW(ReadScopeTrace((dir / "missing.csv").string()), EScopeTraceError);
    // Empty text counts as a failed load, not as a trace with no channels.
    EXPECT_NE(ParseScopeTrace("", ',', '.').Error, "");
    std::filesystem::remove_all(dir);
}

TEST(ScopeTraceFile, WhatIsLeftOutIsReportedAndFileBytesAreShownEscaped) {
    TScopeTrace full = SampleTrace();
    full.Channels[0].Description = "bell\x07";
    full.Channels[0].Samples.clear();
    // This is two samples more than the cap, so exactly 2 are dropped from channel 0 and channel 1
    // is unaffected.
    for (int32_t i = 0; i < static_cast<int32_t>(TScopeBuffer::MaxSamples) + 2; ++i)
        full.Channels[0].Samples.push_back({i, i % 7});
    full.Channels[1].Samples = {{0, 1}};
    const TScopeTraceLoad load = ParseScopeTrace(ScopeTraceText(full, ',', '.'), ',', '.');
    EXPECT_EQ(load.Error, "");
    ASSERT_EQ(load.Trace.Channels.size(), 2u);
    EXPECT_EQ(load.Trace.Channels[0].Samples.size(), TScopeBuffer::MaxSamples);
    EXPECT_EQ(load.Trace.Channels[1].Samples.size(), 1u);
    // The control character in the channel name is shown escaped in the warning, not copied raw.
    EXPECT_EQ(load.Warnings,
              std::vector<std::string>{
                  "Channel 1 (bell\\x07): 2 sample(s) beyond the maximum of 100000 were left out"});

    std::string bad = ScopeTraceText(SampleTrace(), ',', '.');
    // An escape sequence inside a sample field must appear in the error as \x1B followed by its
    // printable characters.
    bad.replace(bad.find("\"10\",\"-2\""), 9, std::string("\"10\",\"\x1b[2J\""));
    EXPECT_EQ(ParseScopeTrace(bad, ',', '.').Error, "Error at Line [11] occured, values [10,\\x1B[2J]");
}

TEST(ScopeTraceFile, MomentsAndNames) {
    // 46000.75 is 9 December 2025, 18:00.
    EXPECT_EQ(DefaultTraceFileName(46000.75), "09122025180000.csv");
    EXPECT_EQ(ScopeMomentText(46000.75), "09.12.2025  18:00:00");
    // A file may hold any number as its start: it shows at the nearer end of the calendar.
    EXPECT_EQ(ScopeMomentText(1e300), "31.12.9999  23:59:59");
    EXPECT_EQ(ScopeMomentText(-1e300), "01.01.0001  00:00:00");
    EXPECT_EQ(DefaultTraceFileName(3e6), "31129999235959.csv");
    const double now = ScopeMomentNow();
    // ScopeMomentNow uses the same day-number scale as the moments above; this is only a loose
    // window on that scale.
    EXPECT_GT(now, 46000);
    EXPECT_LT(now, 80000);
}

}  // namespace
}  // namespace ryvorn
