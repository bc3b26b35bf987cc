// SPDX-License-Identifier: MIT
#include "views/scope_dsp_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ryvorn {

namespace {

// Rounds half to even, as the controller's tools round, and keeps the result a sample: a
// filter overshooting the 32-bit range stops at its ends.
int32_t RoundSample(double value) {
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    if (std::isnan(value)) return 0;
    return static_cast<int32_t>(std::clamp(std::nearbyint(value), low, high));
}

int64_t FloorDivide(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

}  // namespace

int MovingAverageLength(int frequency, int speed) {
    if (frequency <= 0) return 0;
    const int64_t length = (static_cast<int64_t>(frequency / 2) + speed) / frequency;
    // A frequency above twice the speed would give 0: one sample is the shortest window.
    return static_cast<int>(std::clamp<int64_t>(length, 1, kMaxMovingAverageLength));
}

std::vector<int32_t> MovingAverage(std::span<const int32_t> values, int length) {
    std::vector<int32_t> out(values.begin(), values.end());
    if (length <= 1) return out;
    const auto l = static_cast<size_t>(length);
    int64_t sum = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        sum += values[i];
        if (i >= l) sum -= values[i - l];
        if (i + 1 >= l) out[i] = static_cast<int32_t>(FloorDivide(sum + length / 2, length));
    }
    return out;
}

std::vector<int32_t> LowPass(std::span<const int32_t> values, const TScopeFilterEntry& entry) {
    std::vector<int32_t> out;
    if (values.empty() || entry.G == 0) return std::vector<int32_t>(values.begin(), values.end());
    out.reserve(values.size());
    // Started as if the first value had always been there, so that the output does not
    // swing in from 0.
    double x1 = values[0] / entry.G;
    double x2 = x1;
    double y1 = values[0];
    double y2 = y1;
    for (int32_t v : values) {
        const double x = v / entry.G;
        const double y = x + 2.0 * x1 + x2 + entry.c0 * y2 + entry.c1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out.push_back(RoundSample(y));
    }
    return out;
}

int DampingDivisor(int setting) { return 1 << std::clamp(setting, 0, kMaxDamping); }

std::vector<int32_t> Damping(std::span<const int32_t> values, int setting) {
    std::vector<int32_t> out(values.begin(), values.end());
    if (setting <= 0) return out;
    const double divisor = DampingDivisor(setting);
    double s = 0;
    for (int32_t& v : out) {
        s += (v - s) / divisor;
        v = RoundSample(s);
    }
    return out;
}

std::vector<int32_t> RunScopeFilterChain(std::span<const int32_t> values, const TScopeFilterChain& chain) {
    const std::vector<int32_t> averaged =
        MovingAverage(values, MovingAverageLength(chain.AverageFrequency, chain.Entry.Speed));
    return Damping(LowPass(averaged, chain.Entry), chain.DampingSetting);
}

}  // namespace ryvorn
