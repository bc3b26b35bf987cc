// SPDX-License-Identifier: MIT
// The traces' geometry: values to pixels and back, the points a long channel is drawn
// with, the channel a Shift + right click picks, the rubber band and the pan.
#include "views/scope_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace ryvorn {
namespace {

const TPlotArea Area{10, 20, 100, 50};

TEST(ScopePlot, MappingGoesBothWays) {
    const TScopeMapping map({0, 1000, -500, 500}, Area);
    EXPECT_DOUBLE_EQ(map.X(0), 10);
    EXPECT_DOUBLE_EQ(map.X(1000), 110);
    EXPECT_DOUBLE_EQ(map.Y(-500), 70);  // the bottom
    EXPECT_DOUBLE_EQ(map.Y(500), 20);   // the top
    EXPECT_EQ(map.TimeAt(60), 500);
    EXPECT_EQ(map.ValueAt(45), 0);
    // An empty range does not divide by zero.
    const TScopeMapping flat({5, 5, 7, 7}, Area);
    EXPECT_DOUBLE_EQ(flat.X(5), 10);
    EXPECT_GT(flat.TimePerPixel(), 0);
}

TEST(ScopePlot, ScrollingFollowsTheNewestSample) {
    TScopeChannels channels;
    channels.Items.emplace_back();
    for (int t = 0; t <= 3000; t += 10) channels.Items[0].Append(t, t);
    const TScopeRange range{0, 1000, 0, 100};
    EXPECT_EQ(ShownRange(range, channels, false), range);
    EXPECT_EQ(ShownRange(range, channels, true), (TScopeRange{2000, 3000, 0, 100}));
    // Not yet past the right edge: the range as it is.
    EXPECT_EQ(ShownRange({0, 5000, 0, 100}, channels, true), (TScopeRange{0, 5000, 0, 100}));
}

TEST(ScopePlot, AFullBufferCostsAFewPointsPerColumnAndKeepsItsPeaks) {
    TScopeBuffer b;
    for (int t = 0; t < int(TScopeBuffer::MaxSamples); ++t) b.Append(t, t % 100 == 50 ? 900 : 0);
    const TScopeMapping map({0, int64_t(TScopeBuffer::MaxSamples), 0, 1000}, Area);
    const auto points = TracePoints(b, map);
    EXPECT_LE(points.size(), 4u * 101);
    double top = 1e9;
    for (const auto& p : points) top = std::min(top, p.Y);
    EXPECT_DOUBLE_EQ(top, map.Y(900));  // the spikes are not lost

    // Few samples: each one, plus the neighbours just outside the range.
    TScopeBuffer few;
    for (int t = 0; t <= 100; t += 10) few.Append(t, t);
    const auto inRange = TracePoints(few, TScopeMapping({25, 55, 0, 100}, TPlotArea{0, 0, 300, 100}));
    ASSERT_EQ(inRange.size(), 5u);  // 20, 30, 40, 50, 60
    EXPECT_DOUBLE_EQ(inRange.front().X, -50);
    EXPECT_TRUE(TracePoints(TScopeBuffer{}, map).empty());
}

TEST(ScopePlot, PickTakesTheClosestChannelWithinTheLimit) {
    TScopeChannels channels;
    channels.Items.resize(3);
    for (int t = 0; t < 10; ++t) {
        channels.Items[0].Append(t * 10, 0);
        channels.Items[1].Append(t * 10, 5000);
        channels.Items[2].Append(t * 10 + 5, 4000);  // later samples: at 41 its next is 45
    }
    EXPECT_EQ(PickChannel(channels, 41, 4600), std::optional<size_t>(1));
    EXPECT_EQ(PickChannel(channels, 41, 4400), std::optional<size_t>(2));
    EXPECT_EQ(PickChannel(channels, 41, -100), std::optional<size_t>(0));
    EXPECT_EQ(PickChannel(channels, 41, 15001), std::nullopt);  // 10001 from the nearest
    EXPECT_EQ(PickChannel(channels, 1000, 0), std::nullopt);    // after every sample
}

TEST(ScopePlot, RubberBandAndPan) {
    const TScopeMapping map({0, 1000, 0, 500}, Area);
    // Drawn from bottom right to top left: the same rectangle.
    EXPECT_EQ(RubberBandRange(map, 60, 70, 10, 20), (TScopeRange{0, 500, 0, 500}));
    EXPECT_EQ(RubberBandRange(map, 10, 20, 11, 60), std::nullopt);  // a line, no rectangle
    EXPECT_EQ(PannedRange(map, 10, -5), (TScopeRange{-100, 900, -50, 450}));
}

TEST(ScopePlot, RangesPast64BitsEndAndStayWithinTheLimit) {
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    // The marks' loop used to wrap past the largest time and never end.
    const std::pair<int64_t, int64_t> marks[] = {{0, Max}, {Min, Max}, {Max - 5, Max}, {Min, Min + 5}};
    for (const auto& [lo, hi] : marks) {
        const auto m = TimeMarks(lo, hi);
        EXPECT_LE(m.size(), 11u) << lo << ".." << hi;
        EXPECT_TRUE(std::is_sorted(m.begin(), m.end()));
        EXPECT_EQ(RulerMarks(lo, hi, 10).size(), 11u);
    }
    // The mouse's coordinates, a pan and a rubber band over such a range stay within the limit.
    const TScopeMapping map({Min, Max, Min, Max}, Area);
    for (double x : {-1e6, 0.0, 50.0, 1e6}) {
        EXPECT_LE(std::llabs(map.TimeAt(x)), ScopeRangeLimit) << x;
        EXPECT_LE(std::llabs(map.ValueAt(x)), ScopeRangeLimit) << x;
    }
    const TScopeMapping edge({-ScopeRangeLimit, ScopeRangeLimit - 1000, 0, 500}, Area);
    for (double d : {-1e9, 1e9}) {
        const TScopeRange p = PannedRange(edge, d, d);
        EXPECT_EQ(p.XHigh - p.XLow, ScopeRangeLimit * 2 - 1000) << d;
        EXPECT_EQ(p.YHigh - p.YLow, 500) << d;
        EXPECT_EQ(ClampRange(p), p) << d;
    }
    const auto band = RubberBandRange(map, 10, 10, 60, 60);
    ASSERT_TRUE(band);
    EXPECT_EQ(ClampRange(*band), *band);
}

TEST(ScopePlot, RulerMarksAndTimeTexts) {
    EXPECT_EQ(RulerMarks(0, 1000, 4), (std::vector<int64_t>{0, 250, 500, 750, 1000}));
    EXPECT_EQ(TimeMarks(0, 4005), (std::vector<int64_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000}));
    EXPECT_EQ(TimeMarks(-15, 15), (std::vector<int64_t>{-15, -10, -5, 0, 5, 10, 15}));
    EXPECT_EQ(TimeMarks(96, 118), (std::vector<int64_t>{100, 105, 110, 115}));
    EXPECT_EQ(TimeMarks(3, 3), (std::vector<int64_t>{3}));
    EXPECT_EQ(TimeMarkText(1500, TimeUnitFor(5000, false)), "1.5");
    EXPECT_EQ(TimeMarkText(2000, TimeUnitFor(5000, false)), "2");
    EXPECT_EQ(TimeMarkText(1234, TimeUnitFor(5000, true)), "1234");
}

}  // namespace
}  // namespace ryvorn
