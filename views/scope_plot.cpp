// SPDX-License-Identifier: MIT
#include "views/scope_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ryvorn {

TScopeMapping::TScopeMapping(const TScopeRange& range, const TPlotArea& area)
    : Range_(range),
      Area_(area),
      // In floating point: a range given from outside may span more than 64 bits hold.
      XSpan_(std::max(static_cast<double>(range.XHigh) - static_cast<double>(range.XLow), 1.0)),
      YSpan_(std::max(static_cast<double>(range.YHigh) - static_cast<double>(range.YLow), 1.0)) {
    // Span and area are both at least 1, so no mapping divides by zero; a range with XLow == XHigh
    // maps as a span of 1.
    Area_.Width = std::max(Area_.Width, 1.0);
    Area_.Height = std::max(Area_.Height, 1.0);
}

double TScopeMapping::X(int64_t time) const {
    // For example, a range 0 to 1000 in an area at Left 50 with Width 500 puts time 200 at 50 +
    // 200 * 500 / 1000 = 150.
    return Area_.Left + (static_cast<double>(time) - static_cast<double>(Range_.XLow)) * Area_.Width / XSpan_;
}

double TScopeMapping::Y(int64_t value) const {
    return Area_.Top + Area_.Height -
           (static_cast<double>(value) - static_cast<double>(Range_.YLow)) * Area_.Height / YSpan_;
}

int64_t TScopeMapping::TimeAt(double x) const {
    return ClampCoordinate(static_cast<double>(Range_.XLow) + (x - Area_.Left) * XSpan_ / Area_.Width);
}

int64_t TScopeMapping::ValueAt(double y) const {
    return ClampCoordinate(static_cast<double>(Range_.YLow) +
                           (Area_.Top + Area_.Height - y) * YSpan_ / Area_.Height);
}

double TScopeMapping::TimePerPixel() const { return XSpan_ / Area_.Width; }

double TScopeMapping::ValuePerPixel() const { return YSpan_ / Area_.Height; }

TScopeRange ShownRange(const TScopeRange& range, const TScopeChannels& channels, bool scrolling) {
    // Nothing moves unless scrolling is on, channel 1 has samples, and its newest time lies past
    // XHigh.
    if (!scrolling || channels.Items.empty() || channels.Items[0].Buffer.Empty()) return range;
    const int64_t last = channels.Items[0].Buffer.Samples().back().Time;
    if (last <= range.XHigh) return range;
    TScopeRange shown = ClampRange(range);
    // For example, a range 0 to 1000 with the newest sample at 1500 becomes 500 to 1500.
    shown.XLow = last - (shown.XHigh - shown.XLow);
    shown.XHigh = last;
    return shown;
}

namespace {

// The samples of one pixel column, reduced to what the line needs.
struct TColumn {
    int64_t Index = 0;
    size_t Count = 0;
    TPlotPoint First, Low, High, Last;
    bool LowFirst = true;  // the lowest came before the highest

    // LowFirst follows whichever extreme changed last: values at y 10, 20, 5 set it false at 20
    // and true at 5, giving First, Low, High, Last.
    void Add(const TPlotPoint& p) {
        if (Count == 0) {
            First = Low = High = p;
        } else {
            // Screen y grows downwards: the highest value has the smallest y.
            if (p.Y > Low.Y) {
                Low = p;
                LowFirst = false;
            }
            if (p.Y < High.Y) {
                High = p;
                LowFirst = true;
            }
        }
        Last = p;
        ++Count;
    }
    // A single sample is kept as it is; more give four points at the first sample's x, each
    // dropped when equal to the point before it, so a flat column yields one point.
    void Flush(std::vector<TPlotPoint>& out) const {
        if (Count == 0) return;
        if (Count == 1) {
            out.push_back(First);
            return;
        }
        const double x = First.X;
        const auto push = [&](double y) {
            if (out.empty() || out.back() != TPlotPoint{x, y}) out.push_back({x, y});
        };
        push(First.Y);
        push(LowFirst ? Low.Y : High.Y);
        push(LowFirst ? High.Y : Low.Y);
        push(Last.Y);
    }
};

}  // namespace

std::vector<TPlotPoint> TracePoints(const TScopeBuffer& buffer, const TScopeMapping& map) {
    std::vector<TPlotPoint> out;
    if (buffer.Empty()) return out;
    const TScopeRange& r = map.Range();
    size_t first = buffer.IndexAtOrAfter(r.XLow);
    // Steps back one sample so the line starts left of the edge.
    if (first > 0) --first;
    // XHigh + 1 puts samples exactly at XHigh inside the range; the step after it adds one sample
    // past the range.
    size_t end = buffer.IndexAtOrAfter(r.XHigh + 1);
    if (end < buffer.Count()) ++end;
    TColumn column;
    for (size_t i = first; i < end; ++i) {
        const auto& s = buffer[i];
        const TPlotPoint p{map.X(s.Time), map.Y(s.Value)};
        // Using floor rather than a cast puts x -0.5 in column -1 instead of sharing column 0.
        const auto index = static_cast<int64_t>(std::floor(p.X));
        if (column.Count > 0 && index != column.Index) {
            column.Flush(out);
            column = {};
        }
        column.Index = index;
        column.Add(p);
    }
    column.Flush(out);
    return out;
}

std::optional<size_t> PickChannel(const TScopeChannels& channels, int64_t time, int64_t value,
                                  int64_t limit) {
    std::optional<size_t> best;
    // Because the distance starts at limit, only channels strictly closer count, and on a tie the
    // lower index stays.
    int64_t bestDistance = limit;
    for (size_t c = 0; c < channels.Items.size(); ++c) {
        const TScopeBuffer& b = channels.Items[c].Buffer;
        const size_t at = b.IndexAtOrAfter(time);
        if (at >= b.Count()) continue;
        const int64_t distance = std::llabs(int64_t{b[at].Value} - value);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    return best;
}

std::optional<TScopeRange> RubberBandRange(const TScopeMapping& map, double x1, double y1, double x2,
                                           double y2) {
    constexpr double MinPixels = 3;
    // Less than 3 pixels either way, such as a plain click, is no rectangle.
    if (std::abs(x2 - x1) < MinPixels || std::abs(y2 - y1) < MinPixels) return std::nullopt;
    TScopeRange r;
    r.XLow = map.TimeAt(std::min(x1, x2));
    r.XHigh = map.TimeAt(std::max(x1, x2));
    r.YLow = map.ValueAt(std::max(y1, y2));
    r.YHigh = map.ValueAt(std::min(y1, y2));
    // When zoomed in, three pixels may still span less than one unit, giving equal ends.
    if (r.XHigh <= r.XLow || r.YHigh <= r.YLow) return std::nullopt;
    return r;
}

TScopeRange PannedRange(const TScopeMapping& map, double dx, double dy) {
    // Moved as a whole, so a range pushed against the limit keeps its width.
    const TScopeRange from = ClampRange(map.Range());
    // dt keeps XLow - dt at or above -ScopeRangeLimit and XHigh - dt at or below ScopeRangeLimit;
    // subtracting it makes the traces follow a rightward drag.
    const int64_t dt =
        std::min(std::max(ClampCoordinate(dx * map.TimePerPixel()), from.XHigh - ScopeRangeLimit),
                 from.XLow + ScopeRangeLimit);
    // dv keeps YLow + dv and YHigh + dv within the limits in the same way; a downward drag raises
    // the range, which moves the traces down.
    const int64_t dv =
        std::min(std::max(ClampCoordinate(dy * map.ValuePerPixel()), -ScopeRangeLimit - from.YLow),
                 ScopeRangeLimit - from.YHigh);
    TScopeRange r = from;
    r.XLow -= dt;
    r.XHigh -= dt;
    r.YLow += dv;
    r.YHigh += dv;
    return r;
}

std::vector<int64_t> RulerMarks(int64_t lo, int64_t hi, int steps) {
    std::vector<int64_t> marks;
    steps = std::clamp(steps, 1, 1000);
    lo = std::clamp(lo, -ScopeRangeLimit, ScopeRangeLimit);
    hi = std::clamp(hi, -ScopeRangeLimit, ScopeRangeLimit);
    // Integer division truncates: lo 0, hi 10 and steps 3 give 0, 3, 6, 10, and the last mark is
    // always hi.
    for (int i = 0; i <= steps; ++i) marks.push_back(lo + (hi - lo) * i / steps);
    return marks;
}

std::vector<int64_t> TimeMarks(int64_t lo, int64_t hi, int most) {
    std::vector<int64_t> marks;
    lo = std::clamp(lo, -ScopeRangeLimit, ScopeRangeLimit);
    hi = std::clamp(hi, -ScopeRangeLimit, ScopeRangeLimit);
    if (hi <= lo) return {lo};
    most = std::clamp(most, 1, 1000);
    const int64_t span = hi - lo;
    // For example, span 1500 with most 10: power rises to 100 (1000 > 150 stops it), 100 * 10 <
    // 1500 fails, and 200 * 10 >= 1500 picks step 200.
    int64_t power = 1;
    while (power * 10 <= span / most) power *= 10;
    int64_t step = power;
    for (int64_t factor : {1, 2, 5, 10}) {
        step = factor * power;
        if (step * most >= span) break;
    }
    // The first multiple of the step at or after lo (lo may be negative after a pan).
    int64_t mark = lo / step * step;
    // Division truncates toward zero, so only a positive lo can land below: lo 150 with step 100
    // gives 100, moved to 200, while lo -150 gives -100 directly.
    if (mark < lo) mark += step;
    for (; mark <= hi; mark += step) {
        marks.push_back(mark);
        if (mark > hi - step) break;  // the next one is past hi (and may be past 64 bits)
    }
    return marks;
}

std::string TimeMarkText(int64_t time, const TTimeUnit& unit) {
    // A whole multiple prints as an integer: 3000 with Divisor 1000 gives "3".
    if (unit.Divisor <= 1 || time % unit.Divisor == 0)
        return std::to_string(time / std::max<int64_t>(unit.Divisor, 1));
    // Locale-independent: the ruler shows a decimal point whatever the desktop's settings.
    char text[48];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, static_cast<double>(time) / static_cast<double>(unit.Divisor),
                      std::chars_format::fixed, 3);
    // Trailing zeros go, then a bare point: 1500 gives "1.500" and ends as "1.5"; 9999 at Divisor
    // 10000 rounds to "1.000" and ends as "1".
    std::string s(text, ec == std::errc() ? end : text);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace ryvorn
