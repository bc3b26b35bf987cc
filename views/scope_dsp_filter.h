// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "views/scope_dsp_filter_table.h"

namespace ryvorn {

inline constexpr int kMaxMovingAverageLength = 320;
inline constexpr int kMaxDamping = 7;

// The moving average's window for an average frequency at a sample speed: the samples of
// one period, (f div 2 + R) div f, from 1 to 320; 0 (off) for a frequency of 0 or below.
int MovingAverageLength(int frequency, int speed);
// Each value from the length-th on becomes the mean of the last length inputs, rounded
// half up in 64-bit integers (so that a constant stays that constant); the values before
// pass unchanged.
std::vector<int32_t> MovingAverage(std::span<const int32_t> values, int length);
// The entry's second-order low-pass, started settled on the first value.
std::vector<int32_t> LowPass(std::span<const int32_t> values, const TScopeFilterEntry& entry);
// Damping divisors by setting 0 (OFF) to 7: 1, 2, 4, ..., 128.
int DampingDivisor(int setting);
// s += (v - s) / D from s = 0; the setting is clamped to 0..7 and 0 leaves the values.
std::vector<int32_t> Damping(std::span<const int32_t> values, int setting);

// What the Filter button runs on channel 1: the moving average (frequency 0: off) at the
// entry's speed, the entry's low-pass, then the damping (0: off).
struct TScopeFilterChain {
    TScopeFilterEntry Entry;
    int AverageFrequency = 0;
    int DampingSetting = 0;
};

std::vector<int32_t> RunScopeFilterChain(std::span<const int32_t> values, const TScopeFilterChain& chain);

}  // namespace ryvorn
