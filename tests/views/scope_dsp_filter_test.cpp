// SPDX-License-Identifier: MIT
#include "views/scope_dsp_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "views/scope_dsp_filter_table.h"
#include "views/scope_dsp_panel.h"

namespace ryvorn {
namespace {

// Holds what DesignByPolynomials returns: the reciprocal of the numerator scale, then the two
// feedback coefficients with their signs flipped, in the order of the table entry's G, c0 and c1
// that they are compared with.
struct Biquad {
    double G, c0, c1;
};

// An independent design: the analogue denominator s^2 + b1 s + b0 (poles scaled to the
// pre-warped cutoff) put through s = K (z - 1) / (z + 1) as polynomials, rather than by
// mapping the poles.
Biquad DesignByPolynomials(double poleRe, double poleIm, double cutoff, double fs) {
    // Pre-warps the cutoff so the bilinear transform puts it exactly where asked; for 10 Hz at
    // 1000 samples a second wa is 2000 tan(0.0314159) ≈ 62.85 rad/s, a little above 2π·10 ≈ 62.83.
    const double wa = 2 * fs * std::tan(std::numbers::pi * cutoff / fs);
    // With poles at wa·p and its conjugate the denominator is s^2 - 2 Re(p) wa s + |p|^2 wa^2; for
    // the Static pole |p| is 1, so b1 is √2·wa and b0 is wa^2.
    const double b1 = -2 * poleRe * wa;
    const double b0 = (poleRe * poleRe + poleIm * poleIm) * wa * wa;
    const double k = 2 * fs;
    // Multiplying k^2 (z-1)^2 + b1 k (z^2-1) + b0 (z+1)^2 out gives the z^2, z and 1 coefficients
    // a0, 2 b0 - 2 k^2 and k^2 - b1 k + b0; dividing by a0 makes the leading one 1.
    const double a0 = k * k + b1 * k + b0;
    const double a1 = (2 * b0 - 2 * k * k) / a0;
    const double a2 = (k * k - b1 * k + b0) / a0;
    // H(z) = (b0 / a0) (1 + 2 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2).
    return {a0 / b0, -a2, -a1};
}

// Walks the table in the order it is built: type outermost, then the eight cutoffs, then the two
// speeds, so entry i is type·16 + cutoff index·2 + speed index; table[10], for instance, is
// Static, 10 Hz, 1000.
TEST(ScopeFilterTableTest, EveryEntryMatchesAnIndependentDesignInTableOrder) {
    const auto& table = ScopeFilterTable();
    ASSERT_EQ(table.size(), 32u);
    size_t i = 0;
    for (TScopeFilterType type : {TScopeFilterType::Static, TScopeFilterType::Dynamic}) {
        for (double cutoff : {1.0, 1.4, 2.5, 3.5, 5.0, 10.0, 15.0, 25.0}) {
            for (int speed : {1000, 1600}) {
                const TScopeFilterEntry& e = table[i++];
                SCOPED_TRACE(e.Name);
                EXPECT_EQ(e.Type, type);
                EXPECT_EQ(e.Speed, speed);
                EXPECT_EQ(e.Cutoff, cutoff);
                const Biquad expected =
                    type == TScopeFilterType::Static
                        ? DesignByPolynomials(-std::sqrt(0.5), std::sqrt(0.5), cutoff, speed)
                        : DesignByPolynomials(-1.1016013306, 0.6360098248, cutoff, speed);
                // G reaches about 1e5 for the 1 Hz Static entry at 1000, so it is checked as a
                // ratio; c0 and c1 are of order one and take an absolute bound.
                EXPECT_NEAR(e.G / expected.G, 1.0, 1e-9);
                EXPECT_NEAR(e.c0, expected.c0, 1e-12);
                EXPECT_NEAR(e.c1, expected.c1, 1e-12);
                // i has already been stepped past this entry, so its index is i - 1.
                EXPECT_EQ(FindScopeFilter(type, speed, cutoff), static_cast<int>(i - 1));
            }
        }
    }
    // The two published coefficient sets.
    const TScopeFilterEntry& s1 = table[0];
    EXPECT_NEAR(s1.G, 101771.6736, 1e-4);
    EXPECT_NEAR(s1.c0, -0.9911536, 1e-7);
    EXPECT_NEAR(s1.c1, 1.9911143, 1e-7);
    const TScopeFilterEntry& d25 = table[31];
    EXPECT_NEAR(d25.G, 284.796438, 1e-6);
    EXPECT_NEAR(d25.c0, -0.80535496, 1e-8);
    EXPECT_NEAR(d25.c1, 1.79130984, 1e-8);
    // 2 Hz is not one of the eight cutoffs, so the lookup answers -1 rather than a nearest entry.
    EXPECT_EQ(FindScopeFilter(TScopeFilterType::Static, 1000, 2.0), -1);
}

// The cutoff and the spaces after Hz take four characters in Static names and five in Dynamic
// ones: "1" gets three spaces, "1,4" one and "10" two, each one more when Dynamic.
TEST(ScopeFilterTableTest, NamesWriteTheCutoffWithACommaAndPadIt) {
    const auto& table = ScopeFilterTable();
    EXPECT_EQ(table[0].Name, "Static Freq 1 Hz   1000Samp/sec");
    EXPECT_EQ(table[2].Name, "Static Freq 1,4 Hz 1000Samp/sec");
    EXPECT_EQ(table[5].Name, "Static Freq 2,5 Hz 1600Samp/sec");
    EXPECT_EQ(table[10].Name, "Static Freq 10 Hz  1000Samp/sec");
    EXPECT_EQ(table[16].Name, "Dynamic Freq 1 Hz    1000Samp/sec");
    EXPECT_EQ(table[18].Name, "Dynamic Freq 1,4 Hz  1000Samp/sec");
    EXPECT_EQ(table[26].Name, "Dynamic Freq 10 Hz   1000Samp/sec");
    EXPECT_EQ(table[31].Name, "Dynamic Freq 25 Hz   1600Samp/sec");
}

// The amplitude a sine of the given frequency keeps through the entry, once settled.
double Gain(const TScopeFilterEntry& e, double frequency) {
    // Eight seconds of a sine of amplitude 1e6, rounded to int32; only the second half of the
    // output is measured, so the filter's start has died away.
    const int n = e.Speed * 8;
    std::vector<int32_t> sine(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        sine[static_cast<size_t>(i)] =
            static_cast<int32_t>(std::lround(1e6 * std::sin(2 * std::numbers::pi * frequency * i / e.Speed)));
    }
    const auto out = LowPass(sine, e);
    const auto tail = out.begin() + n / 2;
    const auto [low, high] = std::minmax_element(tail, out.end());
    // Half the peak-to-peak of the settled output over the input amplitude 1e6; for 10 Hz at 1000
    // samples a second a period is 100 samples, so the 4000-sample tail holds forty whole periods
    // and both extremes.
    return (*high - *low) / 2e6;
}

TEST(ScopeFilterTest, LowPassStartsSettledAndIsThreeDecibelsDownAtItsCutoff) {
    for (const TScopeFilterEntry& e : ScopeFilterTable()) {
        SCOPED_TRACE(e.Name);
        // Exact equality from the first sample needs LowPass to start its state at the input's
        // level rather than at zero, with unit gain at zero frequency and no rounding drift, down
        // to -2000000000 near the int32 bottom.
        for (int32_t level : {0, 5, -5, 123456, -2000000000}) {
            const std::vector<int32_t> constant(300, level);
            EXPECT_EQ(LowPass(constant, e), constant);
        }
    }
    // A Butterworth and a Bessel entry at their cutoff, and a Butterworth far above it.
    EXPECT_NEAR(Gain(ScopeFilterTable()[10], 10), std::sqrt(0.5), 0.01);
    EXPECT_NEAR(Gain(ScopeFilterTable()[29], 15), std::sqrt(0.5), 0.01);
    // Index 0 is the 1 Hz Static entry; at fifty times the cutoff a second-order low pass keeps
    // roughly 1/2500, under the 0.001 bound.
    EXPECT_LT(Gain(ScopeFilterTable()[0], 50), 0.001);
}

TEST(ScopeFilterTest, LowPassOutputStaysASampleWhenItOvershoots) {
    // A step from the bottom to the top of the range overshoots with little damping.
    std::vector<int32_t> step(200, std::numeric_limits<int32_t>::max());
    // Only the first sample is at the int32 bottom, so the jump to the top comes at once.
    step[0] = std::numeric_limits<int32_t>::min();
    // Index 15 is Static 25 Hz at 1600.
    const auto out = LowPass(step, ScopeFilterTable()[15]);
    // The overshoot must stop at the int32 top rather than wrap, so the largest output is exactly
    // the top.
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), std::numeric_limits<int32_t>::max());
    // After 100 samples the ringing must have settled to within about 7% of the top.
    EXPECT_TRUE(std::all_of(out.begin() + 100, out.end(), [](int32_t v) { return v > 2000000000; }));
}

TEST(ScopeFilterTest, MovingAverageWindowAndFlooredMean) {
    struct Length {
        int Frequency, Speed, Length;
    };
    // The window is speed / frequency rounded to the nearest, so 1000/7 ≈ 142.86 gives 143; it is
    // capped at 320 (1600/1 and 1000/3 would give 1600 and 333), at least 1 once the frequency is
    // positive (1000/4000 = 0.25 gives 1), and 0 for zero or negative frequencies.
    const Length lengths[] = {{50, 1000, 20}, {1, 1600, 320}, {0, 1000, 0},    {-5, 1000, 0},
                              {3, 1000, 320}, {7, 1000, 143}, {4000, 1000, 1}, {5000, 1600, 1}};
    for (const Length& l : lengths) {
        EXPECT_EQ(MovingAverageLength(l.Frequency, l.Speed), l.Length) << l.Frequency << " at " << l.Speed;
    }
    struct Case {
        std::vector<int32_t> In;
        int Length;
        std::vector<int32_t> Out;
    };
    const int32_t top = std::numeric_limits<int32_t>::max();
    const int32_t bottom = std::numeric_limits<int32_t>::min();
    // The first Length - 1 samples pass through; each later one is the mean of itself and the
    // Length - 1 before it, rounded half up: {10, 0, 0, 0, 10} with 3 gives 10, 0, 10/3 → 3, 0,
    // 10/3 → 3. Summing int32 tops overflows 32 bits, so the sum must be wider; a window longer
    // than the input leaves it as it is.
    const Case cases[] = {
        {std::vector<int32_t>(30, 5), 20, std::vector<int32_t>(30, 5)},
        {std::vector<int32_t>(30, -5), 20, std::vector<int32_t>(30, -5)},
        {{1, 2, 3, 4, 5}, 2, {1, 2, 3, 4, 5}},    // means 1.5, 2.5, ... round half up
        {{-1, -2, -3, -4}, 2, {-1, -1, -2, -3}},  // -1.5 -> -1, -2.5 -> -2
        {{10, 0, 0, 0, 10}, 3, {10, 0, 3, 0, 3}},
        {{top, top, top}, 2, {top, top, top}},
        {{bottom, bottom, bottom}, 3, {bottom, bottom, bottom}},
        {{4, 8}, 1, {4, 8}},
        {{4, 8}, 5, {4, 8}},
    };
    for (const Case& c : cases) EXPECT_EQ(MovingAverage(c.In, c.Length), c.Out) << "length " << c.Length;
}

TEST(ScopeFilterTest, DampingRisesFromZeroByItsDivisor) {
    const int divisors[] = {1, 2, 4, 8, 16, 32, 64, 128};
    // The divisor is 2 to the power of the setting, 1 up to 128 for settings 0 to 7.
    for (int s = 0; s <= 7; ++s) EXPECT_EQ(DampingDivisor(s), divisors[s]);
    const std::vector<int32_t> constant(6, 1000);
    // Divisor 1 moves the state all the way to each input, so the input comes back unchanged.
    EXPECT_EQ(Damping(constant, 0), constant);
    // s = 500, 750, 875, 937.5 (-> 938, half to even), 968.75, 984.375.
    EXPECT_EQ(Damping(constant, 1), (std::vector<int32_t>{500, 750, 875, 938, 969, 984}));
    // s = 125, 234.375, 330.078..., rising towards 1000 and never past it.
    const auto slow = Damping(std::vector<int32_t>(400, 1000), 3);
    EXPECT_EQ(slow[0], 125);
    EXPECT_EQ(slow[1], 234);
    EXPECT_EQ(slow[2], 330);
    EXPECT_TRUE(std::is_sorted(slow.begin(), slow.end()));
    EXPECT_EQ(slow.back(), 1000);
    // Divisor 128: -64/128 = -0.5 rounds to even, 0; then -0.5 - 63.5/128 ≈ -0.996 rounds to -1,
    // so the state is kept unrounded between samples.
    EXPECT_EQ(Damping(std::vector<int32_t>{-64, -64}, 7), (std::vector<int32_t>{0, -1}));
}

TEST(ScopeFilterTest, ChainAveragesThenLowPassesThenDamps) {
    // By the table's order index 21 is 16 + 2·2 + 1: Dynamic, the third cutoff (2.5 Hz), 1600.
    const TScopeFilterEntry& entry = ScopeFilterTable()[21];  // Dynamic 3,5 Hz at 1600
    const std::vector<int32_t> constant(500, -777);
    // The fields are the entry, the averaging frequency and the damping setting; 50 Hz at 1600
    // averages over 32 samples and setting 0 leaves values as they are, so a constant passes
    // whole.
    EXPECT_EQ(RunScopeFilterChain(constant, {entry, 50, 0}), constant);

    std::vector<int32_t> noisy(2000);
    // Alternating ±1000 on a rising ramp; MovingAverageLength(800, 1600) is 2, and averaging
    // neighbours cancels the alternation, e.g. (-1000 + 1001)/2 = 0.5 → 1 at index 1.
    for (size_t i = 0; i < noisy.size(); ++i) noisy[i] = (i % 2 ? 1000 : -1000) + static_cast<int32_t>(i);
    const TScopeFilterChain chain{entry, 800, 2};
    // The expected output composes the three stages by hand, averaging first and damping last.
    const auto expected = Damping(LowPass(MovingAverage(noisy, MovingAverageLength(800, 1600)), entry), 2);
    EXPECT_EQ(RunScopeFilterChain(noisy, chain), expected);
    // Empty input gives empty output rather than failing.
    EXPECT_EQ(RunScopeFilterChain({}, chain), std::vector<int32_t>{});
}

TEST(ScopeFilterPanelTest, TypeAndSpeedRefillTheCutoffsAndKeepThePosition) {
    // A new panel starts at Dynamic, 1600 and the first cutoff.
    TScopeFilterPanel panel;
    EXPECT_EQ(panel.Speed(), 1600);
    EXPECT_EQ(panel.Type(), TScopeFilterType::Dynamic);
    EXPECT_EQ(panel.Colour(), kDynamicFilterColour);
    EXPECT_EQ(panel.CutoffTexts(),
              (std::vector<std::string>{"1", "1.4", "2.5", "3.5", "5", "10", "15", "25"}));
    EXPECT_EQ(panel.Entry().Name, "Dynamic Freq 1 Hz    1600Samp/sec");

    panel.SetCutoffPosition(5);
    panel.SetColour(0x123456);
    // Changing the type keeps the cutoff position (5, 10 Hz) but replaces a colour set by hand
    // with the type's own.
    panel.SetType(TScopeFilterType::Static);
    EXPECT_EQ(panel.Colour(), kStaticFilterColour);
    EXPECT_EQ(panel.Entry().Name, "Static Freq 10 Hz  1600Samp/sec");
    panel.SetSpeed(1000);
    EXPECT_EQ(panel.Entry().Name, "Static Freq 10 Hz  1000Samp/sec");
    // 1234 is neither speed, and the panel falls to 1600 rather than keeping the 1000 it had.
    panel.SetSpeed(1234);
    EXPECT_EQ(panel.Speed(), 1600);
    // Positions past the end settle on the last cutoff, 25 Hz.
    panel.SetCutoffPosition(99);
    EXPECT_EQ(panel.Entry().Cutoff, 25);

    // Text that is not a whole number, "5x" with its numeric start included, reads as 0; a minus
    // sign is accepted, and MovingAverageLength turns frequencies at or below zero into a length
    // of 0.
    for (const auto& [text, frequency] : std::vector<std::pair<std::string, int>>{
             {"0", 0}, {"50", 50}, {"", 0}, {"5x", 0}, {"abc", 0}, {"-3", -3}}) {
        panel.SetAverageText(text);
        EXPECT_EQ(panel.AverageFrequency(), frequency) << text;
    }
    // Settings above 7 are clamped to 7, and Chain() carries the clamped value.
    panel.SetDampingSetting(9);
    EXPECT_EQ(panel.DampingSetting(), 7);
    EXPECT_EQ(panel.Chain().DampingSetting, 7);

    // Of the three values tried, only 1 counts as enabled.
    EXPECT_FALSE(TScopeFilterPanel::Enabled(0));
    EXPECT_TRUE(TScopeFilterPanel::Enabled(1));
    EXPECT_FALSE(TScopeFilterPanel::Enabled(2));
}

TEST(ScopeFilterPanelTest, OutputPlaceReusesTheSecondChannelWhenClearing) {
    struct Case {
        int Count;
        bool Clear;
        int Keep, Output;
    };
    // Keep is how many channels stay and Output the index written: with nothing to filter both are
    // -1, one channel appends at 1, and with clearing any count of two or more keeps two and
    // overwrites index 1.
    const Case cases[] = {{0, false, -1, -1}, {0, true, -1, -1}, {1, false, 1, 1}, {1, true, 1, 1},
                          {2, false, 2, 2},   {2, true, 2, 1},   {5, true, 2, 1},  {5, false, 5, 5}};
    for (const Case& c : cases) {
        const TFilterOutputPlace place = PlaceFilterOutput(c.Count, c.Clear);
        EXPECT_EQ(place.Keep, c.Keep) << c.Count << (c.Clear ? " clear" : "");
        EXPECT_EQ(place.Output, c.Output) << c.Count << (c.Clear ? " clear" : "");
    }
    // Filtering twice with clearing leaves two channels: 1 -> 2 channels, then 2 -> 2.
    int count = 1;
    for (int run = 0; run < 2; ++run) {
        const TFilterOutputPlace place = PlaceFilterOutput(count, true);
        // Output equal to Keep means an append, so the count grows by one; otherwise a kept
        // channel is overwritten and the count is Keep.
        count = place.Output == place.Keep ? place.Keep + 1 : place.Keep;
    }
    EXPECT_EQ(count, 2);
}

// A view with channel 1 holding a step, as the Filter button finds it.
TScopeChannels OneChannelView() {
    TScopeChannels view;
    view.Items.emplace_back();
    view.Items[0].Description = "REGISTER: 1";
    // 200 samples ten time units apart, 0 up to time 490 and 1000 from 500 on.
    for (int32_t t = 0; t < 200; ++t) view.Items[0].Append(t * 10, t < 50 ? 0 : 1000);
    return view;
}

TEST(ScopeFilterPanelTest, FilterButtonAddsOrReplacesTheFilteredChannel) {
    // Static at position 7 (25 Hz) and the default 1600 selects entry 15; the colour is set after
    // the type so that it is not replaced.
    TScopeFilterPanel panel;
    panel.SetType(TScopeFilterType::Static);
    panel.SetCutoffPosition(7);
    panel.SetColour(0x123456);
    panel.SetDampingSetting(2);

    TScopeChannels view = OneChannelView();
    view.Active = 0;
    ASSERT_TRUE(ApplyScopeFilter(view, panel));
    ASSERT_EQ(view.Count(), 2u);
    const TScopeChannel& filtered = view.Items[1];
    EXPECT_EQ(filtered.Description, panel.Entry().Name);
    EXPECT_EQ(filtered.Color, 0x123456u);
    // The filtered channel must keep every input time and carry the chain's output for the values
    // in order.
    const auto& input = view.Items[0].Buffer.Samples();
    ASSERT_EQ(filtered.Buffer.Count(), input.size());
    std::vector<int32_t> values;
    for (const auto& s : input) values.push_back(s.Value);
    const auto expected = RunScopeFilterChain(values, panel.Chain());
    for (size_t i = 0; i < input.size(); ++i) {
        EXPECT_EQ(filtered.Buffer[i].Time, input[i].Time) << i;
        EXPECT_EQ(filtered.Buffer[i].Value, expected[i]) << i;
    }
    EXPECT_EQ(filtered.FirstSampleTime, 0);
    // The buffer's Maximum must follow the new values.
    EXPECT_EQ(filtered.Buffer.Maximum(), *std::max_element(expected.begin(), expected.end()));

    // Without clearing every run adds a channel; clearing drops them back to two, the last
    // run's output in the second, and the active channel stays one of those left.
    ASSERT_TRUE(ApplyScopeFilter(view, panel));
    EXPECT_EQ(view.Count(), 3u);
    // Channel 2 goes in the next clearing run, so Active must be brought back below the count.
    view.Active = 2;
    panel.SetClearPrevious(true);
    // Switching to Dynamic also resets the colour, checked below as the Dynamic colour.
    panel.SetType(TScopeFilterType::Dynamic);
    ASSERT_TRUE(ApplyScopeFilter(view, panel));
    ASSERT_EQ(view.Count(), 2u);
    EXPECT_EQ(view.Items[1].Description, panel.Entry().Name);
    EXPECT_EQ(view.Items[1].Color, kDynamicFilterColour);
    EXPECT_LT(view.Active, view.Count());
    // A further clearing run overwrites channel 1 rather than adding one.
    ASSERT_TRUE(ApplyScopeFilter(view, panel));
    EXPECT_EQ(view.Count(), 2u);

    TScopeChannels fresh = OneChannelView();
    ASSERT_TRUE(ApplyScopeFilter(fresh, panel));
    ASSERT_TRUE(ApplyScopeFilter(fresh, panel));
    EXPECT_EQ(fresh.Count(), 2u);

    // With no channels the filter reports failure and adds nothing.
    TScopeChannels empty;
    EXPECT_FALSE(ApplyScopeFilter(empty, panel));
    EXPECT_EQ(empty.Count(), 0u);
}

}  // namespace
}  // namespace ryvorn
