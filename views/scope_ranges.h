// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "views/scope_channel.h"

namespace ryvorn {

// The traces' visible ranges: time (ms, or sample numbers at interval 0) and value.
struct TScopeRange {
    int64_t XLow = 0;
    int64_t XHigh = 1000;
    int64_t YLow = 0;
    int64_t YHigh = 1000;
    bool operator==(const TScopeRange&) const = default;
};

// A stretch of time without samples: from the last sample before it to the first after.
struct TScopeGap {
    int64_t From = 0;
    int64_t To = 0;
    bool operator==(const TScopeGap&) const = default;
};

// The furthest any bound of a range may lie from 0. Real ranges stay far inside it (times
// up to 100000 samples x 65535 ms, 32-bit values); beyond it spans and the arithmetic on
// them would overflow 64 bits.
inline constexpr int64_t ScopeRangeLimit = int64_t{1} << 40;
// Every bound kept within +-ScopeRangeLimit.
TScopeRange ClampRange(TScopeRange range);
// A coordinate computed in floating point, kept within +-ScopeRangeLimit (NaN gives 0).
int64_t ClampCoordinate(double value);

// The vertical ruler's step count.
inline constexpr int ScopeRulerSteps = 10;

// [lo, hi] (kept within +-ScopeRangeLimit) widened to s whole steps of a round size (a multiple of 2, 5, 10,
// 100 or 1000 by the span), lo a multiple of the step. The steps are made larger where lowering lo would
// leave hi outside the range.
void NiceRange(int steps, int64_t& lo, int64_t& hi);
// The axis fields applied: every bound kept within +-ScopeRangeLimit, the Y range made nice, X high at least
// X low + 10 and Y high at least Y low + 10.
TScopeRange ApplyAxisFields(TScopeRange range);
// Every sample in view: X from 0 to the last sample of channel 1 (times the interval when
// it is not 0), Y around all channels with a tenth of their span to spare. Nothing without
// a channel.
std::optional<TScopeRange> BestFit(const TScopeChannels& channels, int32_t interval);

// The steps between consecutive samples longer than step (a trace of records lost).
std::vector<TScopeGap> FindGaps(const TScopeBuffer& buffer, int64_t step);

// Zoom around time c by factor b (150 in, 50 out): the new width is (200 - b) / 100 of the
// current one, [c - h, c + h], or [0, c + 2h] where that would start below 0. Ignored when
// the new width is 9 or less, c is not above 0 or the range is empty. In scrolling mode X
// low stays 0 and X high takes the new width. The result stays within +-ScopeRangeLimit.
inline constexpr int ZoomIn = 150;
inline constexpr int ZoomOut = 50;
bool Zoom(TScopeRange& range, int64_t c, int factor, bool scrolling);

// The measuring cursor on the active channel.
struct TScopeCursor {
    bool On = false;
    size_t Sample = 0;  // index in the active channel's buffer
};

// Switches the cursor on at the first sample at or after the middle of the X range (the
// last sample when none is), or off. Nothing without samples.
void ToggleCursor(TScopeCursor& cursor, const TScopeChannels& channels, const TScopeRange& range);
// Moves the cursor by delta samples (kept inside the samples) and shifts the X range so
// that it stays in view with a fifth of the range to spare.
void MoveCursor(TScopeCursor& cursor, const TScopeChannels& channels, TScopeRange& range, int delta);
// The info lines 1 to 5 while stopped with channels: "Channel: %6d", "Minimum: %6d",
// "Maximum: %6d", and with the cursor on "Cursor Value: %6d", "Cursor Time : %6.3f".
std::array<std::string, 5> CursorInfoLines(const TScopeCursor& cursor, const TScopeChannels& channels);

// The time unit of the horizontal ruler for a span of time: "ms   " (1), "s    " (1000),
// "min  " (60000), "hour " (3600000); "n  " (1) for sample numbers (interval 0).
struct TTimeUnit {
    const char* Text;
    int64_t Divisor;
};
TTimeUnit TimeUnitFor(int64_t span, bool sampleNumbers);

}  // namespace ryvorn
