// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "views/scope_channel.h"
#include "views/scope_ranges.h"

namespace ryvorn {

// The geometry of the traces without the painting: where a (time, value) lands in the
// plot area and back, the points a channel is drawn with, and what a mouse gesture picks.

// The plot area in pixels (y grows downwards).
struct TPlotArea {
    double Left = 0;
    double Top = 0;
    double Width = 1;
    double Height = 1;
};

class TScopeMapping {
  public:
    TScopeMapping(const TScopeRange& range, const TPlotArea& area);

    double X(int64_t time) const;
    double Y(int64_t value) const;
    int64_t TimeAt(double x) const;
    int64_t ValueAt(double y) const;
    // Units per pixel, never 0.
    double TimePerPixel() const;
    double ValuePerPixel() const;
    const TScopeRange& Range() const { return Range_; }
    const TPlotArea& Area() const { return Area_; }

  private:
    TScopeRange Range_;
    TPlotArea Area_;
    double XSpan_;
    double YSpan_;
};

// The range drawn: in scrolling mode the X range keeps its width and follows the newest
// sample of channel 1 once that is past its right edge; otherwise the range itself.
TScopeRange ShownRange(const TScopeRange& range, const TScopeChannels& channels, bool scrolling);

struct TPlotPoint {
    double X = 0;
    double Y = 0;
    bool operator==(const TPlotPoint&) const = default;
};

// The polyline of a channel over the X range: the samples in range plus one on either
// side (so the line reaches the edges). Where several samples fall into one pixel column
// the column gets its first, lowest, highest and last value only, so 100000 samples cost
// a few points per column.
std::vector<TPlotPoint> TracePoints(const TScopeBuffer& buffer, const TScopeMapping& map);

// Shift with the right button: the channel whose sample at (or after) the time is
// closest to the value, when closer than limit.
inline constexpr int64_t PickLimit = 10000;
std::optional<size_t> PickChannel(const TScopeChannels& channels, int64_t time, int64_t value,
                                  int64_t limit = PickLimit);

// Alt with the left button: the rectangle between two points as the new ranges, when it
// is a proper rectangle (a few pixels each way, a span of time and of value).
std::optional<TScopeRange> RubberBandRange(const TScopeMapping& map, double x1, double y1, double x2,
                                           double y2);

// Shift with the left button: the ranges moved with the mouse by (dx, dy) pixels.
TScopeRange PannedRange(const TScopeMapping& map, double dx, double dy);

// The ruler's marks: steps + 1 values from lo to hi.
std::vector<int64_t> RulerMarks(int64_t lo, int64_t hi, int steps);
// The time ruler's marks: the multiples of a round step (1, 2 or 5 times a power of ten)
// between lo and hi, at most `most` + 1 of them, so the labels read 0.5, 1, 1.5 rather than
// tenths of an odd span.
std::vector<int64_t> TimeMarks(int64_t lo, int64_t hi, int most = 10);
// A time mark in the unit of the ruler: whole numbers as they are, fractions with up to
// three decimals ("1.5" s).
std::string TimeMarkText(int64_t time, const TTimeUnit& unit);

}  // namespace ryvorn
