// SPDX-License-Identifier: MIT
#include "views/scope_ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ryvorn {

namespace {

// Floors toward negative infinity, where C++ division truncates toward zero. For value -7 and step
// 5: q is -1, the remainder -2 is non-zero and value is negative, so the result is (-1 - 1) * 5 =
// -10. The step must not be 0.
int64_t FloorTo(int64_t value, int64_t step) {
    const int64_t q = value / step;
    return (value % step != 0 && value < 0 ? q - 1 : q) * step;
}

// The unit that a ruler step is rounded up to, chosen by the span d: a span of 40 gives 2, 2000
// gives 10 and 20000 gives 1000.
int64_t UnitFor(int64_t d) {
    if (d <= 50) return 2;
    if (d <= 100) return 5;
    if (d <= 3000) return 10;
    if (d <= 10000) return 100;
    return 1000;
}

}  // namespace

TScopeRange ClampRange(TScopeRange range) {
    for (int64_t* bound : {&range.XLow, &range.XHigh, &range.YLow, &range.YHigh})
        *bound = std::clamp(*bound, -ScopeRangeLimit, ScopeRangeLimit);
    return range;
}

// NaN is caught first because std::clamp passes NaN through, and std::llround has no usable result
// for it.
int64_t ClampCoordinate(double value) {
    if (std::isnan(value)) return 0;
    const auto limit = static_cast<double>(ScopeRangeLimit);
    return std::llround(std::clamp(value, -limit, limit));
}

// Trace for steps 10, lo 9, hi 101: d is 92 and u is 5. The raw step rounds to 9 and then up to
// 10, so lo becomes 0. Since 0 + 100 < 101, the step grows to 15 with lo still 0, and hi ends at
// 150.
void NiceRange(int steps, int64_t& lo, int64_t& hi) {
    steps = std::max(steps, 1);
    lo = std::clamp(lo, -ScopeRangeLimit, ScopeRangeLimit);
    hi = std::clamp(hi, -ScopeRangeLimit, ScopeRangeLimit);
    const int64_t d = hi - lo;
    // A span shorter than the step count cannot have whole steps of at least 1, so each step is
    // made 1 and lo is left unrounded.
    if (d < steps) {
        hi = lo + steps;
        return;
    }
    const int64_t u = UnitFor(d);
    int64_t step = std::llround(static_cast<double>(d) / steps);
    // Rounds the step up to a multiple of u; 9 with u 5 becomes 10.
    step = (step + u - 1) / u * u;
    const int64_t bottom = lo;
    const int64_t top = hi;
    lo = FloorTo(bottom, step);
    // Lowering lo may leave the top of the asked range out: a larger step covers it. Each
    // try starts from the asked bottom again; flooring the lowered one would drift it down
    // step after step without end.
    while (lo + steps * step < top) {
        step += u;
        lo = FloorTo(bottom, step);
    }
    hi = lo + steps * step;
}

// NiceRange already leaves the Y span at ScopeRulerSteps or more. The two max lines still give X a
// width of at least 10, even when XHigh was below XLow.
TScopeRange ApplyAxisFields(TScopeRange range) {
    range = ClampRange(range);
    NiceRange(ScopeRulerSteps, range.YLow, range.YHigh);
    range.XHigh = std::max(range.XHigh, range.XLow + 10);
    range.YHigh = std::max(range.YHigh, range.YLow + 10);
    return range;
}

// X is sized from the first channel's sample count only, and an interval of 0 counts as 1, giving
// sample numbers. For example, 101 samples at interval 20 give XHigh 2000.
std::optional<TScopeRange> BestFit(const TScopeChannels& channels, int32_t interval) {
    if (channels.Items.empty()) return std::nullopt;
    TScopeRange r;
    const size_t count = channels.Items.front().Buffer.Count();
    r.XLow = 0;
    r.XHigh = count == 0 ? 0 : static_cast<int64_t>(count - 1) * (interval != 0 ? interval : 1);
    int64_t lo = 0, hi = 0;
    // any shows whether a non-empty channel has set lo and hi yet; with every buffer empty both
    // stay 0.
    bool any = false;
    for (const auto& c : channels.Items) {
        if (c.Buffer.Empty()) continue;
        lo = any ? std::min<int64_t>(lo, c.Buffer.Minimum()) : c.Buffer.Minimum();
        hi = any ? std::max<int64_t>(hi, c.Buffer.Maximum()) : c.Buffer.Maximum();
        any = true;
    }
    const int64_t span = hi - lo;
    // A tenth of the span plus 1 goes on each side. For lo 0 and hi 100 this gives -11 and 111.
    // NiceRange then takes step 20 and lo -20, so hi becomes 180.
    r.YLow = lo - span / ScopeRulerSteps - 1;
    r.YHigh = hi + span / ScopeRulerSteps + 1;
    NiceRange(ScopeRulerSteps, r.YLow, r.YHigh);
    r.YHigh = std::max<int64_t>(r.YHigh, r.YLow + ScopeRulerSteps);
    return r;
}

// Fewer than two samples give no gaps. The first time is widened to int64 before subtracting, so
// the difference of two 32-bit times cannot overflow.
std::vector<TScopeGap> FindGaps(const TScopeBuffer& buffer, int64_t step) {
    std::vector<TScopeGap> gaps;
    const auto& samples = buffer.Samples();
    for (size_t i = 1; i < samples.size(); ++i) {
        if (int64_t{samples[i].Time} - samples[i - 1].Time > step)
            gaps.push_back({samples[i - 1].Time, samples[i].Time});
    }
    return gaps;
}

// Clamping factor to 0..200 keeps (200 - factor) from going negative, so the window never flips.
bool Zoom(TScopeRange& range, int64_t c, int factor, bool scrolling) {
    range = ClampRange(range);
    c = std::clamp(c, -ScopeRangeLimit, ScopeRangeLimit);
    factor = std::clamp(factor, 0, 200);
    const int64_t width = range.XHigh - range.XLow;
    if (scrolling) {
        // Zooming out widens the scrolling window (x 1.5), zooming in narrows it (x 0.5).
        const int64_t high = range.XHigh * 2 * (200 - factor) / 200;
        if (high <= 9) return false;
        range.XLow = 0;
        range.XHigh = std::min(high, ScopeRangeLimit);
        return true;
    }
    // h is half the new width. With width 1000 and ZoomIn, h is 250 and the window is [c - 250, c
    // + 250]; with c 100 it would start below 0, so it becomes [0, 600].
    const int64_t h = width * (200 - factor) / 200;
    int64_t low = c - h, high = c + h;
    if (low < 0) {
        low = 0;
        high = c + 2 * h;
    }
    if (high - low <= 9 || c <= 0 || low >= high) return false;
    range.XLow = std::max(low, -ScopeRangeLimit);
    range.XHigh = std::min(high, ScopeRangeLimit);
    return true;
}

namespace {

// Gives null both for an index past the channels and for an empty buffer, so callers may use
// Count() - 1 without further checks.
const TScopeBuffer* ActiveBuffer(const TScopeChannels& channels) {
    if (channels.Active >= channels.Items.size()) return nullptr;
    const TScopeBuffer& b = channels.Items[channels.Active].Buffer;
    return b.Empty() ? nullptr : &b;
}

}  // namespace

void ToggleCursor(TScopeCursor& cursor, const TScopeChannels& channels, const TScopeRange& range) {
    if (cursor.On) {
        cursor.On = false;
        return;
    }
    const TScopeBuffer* b = ActiveBuffer(channels);
    if (!b) return;
    cursor.On = true;
    // The min keeps the cursor on the last sample when the index found lies past the end.
    cursor.Sample = std::min(b->IndexAtOrAfter((range.XLow + range.XHigh) / 2), b->Count() - 1);
}

void MoveCursor(TScopeCursor& cursor, const TScopeChannels& channels, TScopeRange& range, int delta) {
    const TScopeBuffer* b = ActiveBuffer(channels);
    if (!cursor.On || !b) return;
    // Clamping in int64 stops a negative delta from wrapping the unsigned index.
    const int64_t moved = std::clamp<int64_t>(static_cast<int64_t>(cursor.Sample) + delta, 0,
                                              static_cast<int64_t>(b->Count()) - 1);
    cursor.Sample = static_cast<size_t>(moved);
    const int64_t t = (*b)[cursor.Sample].Time;
    const int64_t width = range.XHigh - range.XLow;
    // The window keeps its width, and the cursor ends a fifth of it inside the edge it crossed.
    // With width 1000 and t 2300, X becomes [1500, 2500].
    if (t > range.XHigh) {
        range.XHigh = t + width / 5;
        range.XLow = range.XHigh - width;
    } else if (t < range.XLow) {
        range.XLow = t - width / 5;
        range.XHigh = range.XLow + width;
    }
}

std::array<std::string, 5> CursorInfoLines(const TScopeCursor& cursor, const TScopeChannels& channels) {
    std::array<std::string, 5> lines;
    // All five lines stay empty without an active channel.
    if (channels.Active >= channels.Items.size()) return lines;
    const TScopeBuffer& b = channels.Items[channels.Active].Buffer;
    char text[64];
    std::snprintf(text, sizeof text, "Channel: %6d", static_cast<int>(channels.Active + 1));
    lines[0] = text;
    std::snprintf(text, sizeof text, "Minimum: %6d", b.Minimum());
    lines[1] = text;
    std::snprintf(text, sizeof text, "Maximum: %6d", b.Maximum());
    lines[2] = text;
    if (cursor.On && cursor.Sample < b.Count()) {
        std::snprintf(text, sizeof text, "Cursor Value: %6d", b[cursor.Sample].Value);
        lines[3] = text;
        // Times are in ms and shown as seconds with three decimals; 1234 gives "1.234".
        std::snprintf(text, sizeof text, "Cursor Time : %6.3f", b[cursor.Sample].Time / 1000.0);
        lines[4] = text;
    }
    return lines;
}

// A unit is taken once the span holds at least three of it. A span of 200000 ms reaches 3 minutes
// (180000) but not 3 hours, so it gives "min  ".
TTimeUnit TimeUnitFor(int64_t span, bool sampleNumbers) {
    if (sampleNumbers) return {"n  ", 1};
    if (span >= 3 * 3600000LL) return {"hour ", 3600000};
    if (span >= 3 * 60000LL) return {"min  ", 60000};
    if (span >= 3000) return {"s    ", 1000};
    return {"ms   ", 1};
}

}  // namespace ryvorn
