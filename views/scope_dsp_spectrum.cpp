// SPDX-License-Identifier: MIT
#include "views/scope_dsp_spectrum.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

namespace ryvorn {

namespace {

constexpr int kMinBufferSize = 4;
constexpr int kMaxBufferSize = 1 << TdspFFT::MaxPower;
// Bars no higher than this share of the highest carry no mark.
constexpr double kMarkShare = 0.2;
// A transform's rounding leaves a few units of the last place where the true amplitude is
// 0 (a constant trace); heights below this share of the largest input are such noise.
constexpr double kNoiseShare = 1e-10;

std::string Fixed2(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

}  // namespace

TSampleSpan SamplesInRange(std::span<const TScopeBuffer::TSample> samples, int64_t low, int64_t high,
                           size_t limit) {
    // A channel's times grow sample by sample, so both edges are found by halving; times
    // out of order (an edited file) still give a span inside the samples.
    const auto begin = std::partition_point(samples.begin(), samples.end(),
                                            [low](const TScopeBuffer::TSample& s) { return s.Time < low; });
    const auto end = std::partition_point(begin, samples.end(),
                                          [high](const TScopeBuffer::TSample& s) { return s.Time <= high; });
    return {static_cast<size_t>(begin - samples.begin()), std::min(static_cast<size_t>(end - begin), limit)};
}

int SpectrumBufferSize(size_t count) {
    if (count < static_cast<size_t>(kMinBufferSize)) return 0;
    return static_cast<int>(std::bit_floor(std::min(count, static_cast<size_t>(kMaxBufferSize))));
}

double SpectrumSampleRate(int interval, int samplesPerSecond, int panelSpeed) {
    if (interval > 0) return 1000.0 / interval;
    if (samplesPerSecond > 0) return samplesPerSecond;
    return panelSpeed == 1600 ? 1600.0 : 1000.0;
}

std::string SpectrumMark(double frequency, double amplitude) {
    return "Freq: " + Fixed2(frequency) + " Hz, Amp: " + Fixed2(amplitude);
}

const std::vector<TScopeSpectrumBar>& TScopeSpectrum::Compute(std::span<const TScopeBuffer::TSample> samples,
                                                              int64_t low, int64_t high, double sampleRate) {
    // More than the largest transform's samples would not change its size.
    const TSampleSpan span = SamplesInRange(samples, low, high, kMaxBufferSize);
    const int n = SpectrumBufferSize(span.Count);
    if (n == 0) {
        Clear();
        return Bars_;
    }
    FFT_.SetPower(std::countr_zero(static_cast<unsigned>(n)));
    const auto input = FFT_.RealWork();
    double largestInput = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        input[i] = samples[span.First + i].Value;
        largestInput = std::max(largestInput, std::abs(input[i]));
    }
    return MakeBars(n, largestInput, sampleRate);
}

const std::vector<TScopeSpectrumBar>& TScopeSpectrum::Compute(std::span<const int32_t> values,
                                                              double sampleRate) {
    const int n = SpectrumBufferSize(values.size());
    if (n == 0) {
        Clear();
        return Bars_;
    }
    FFT_.SetPower(std::countr_zero(static_cast<unsigned>(n)));
    const auto input = FFT_.RealWork();
    double largestInput = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        input[i] = values[i];
        largestInput = std::max(largestInput, std::abs(input[i]));
    }
    return MakeBars(n, largestInput, sampleRate);
}

std::string TScopeSpectrumBar::Mark() const {
    return Marked ? SpectrumMark(Frequency, Amplitude) : std::string();
}

void TScopeSpectrum::Clear() {
    Bars_.clear();
    BufferSize_ = 0;
}

const std::vector<TScopeSpectrumBar>& TScopeSpectrum::MakeBars(int n, double largestInput,
                                                               double sampleRate) {
    FFT_.RealAmplitudes(Amplitudes_);
    const double noise = largestInput * kNoiseShare;
    double highest = 0;
    for (size_t k = 1; k < Amplitudes_.size(); ++k) {
        if (Amplitudes_[k] < noise) Amplitudes_[k] = 0.0;
        highest = std::max(highest, Amplitudes_[k]);
    }
    // Resized, not rebuilt: a chart redrawn with the same range reuses the bars.
    Bars_.resize(Amplitudes_.size() - 1);
    // n is a power of two: rate / n * k is exactly rate * k / n, without a division a bar.
    const double step = sampleRate / n;
    for (size_t k = 1; k < Amplitudes_.size(); ++k) {
        TScopeSpectrumBar& bar = Bars_[k - 1];
        bar.Frequency = step * static_cast<double>(k);
        bar.Amplitude = Amplitudes_[k];
        bar.Marked = bar.Amplitude > highest * kMarkShare;
    }
    BufferSize_ = n;
    return Bars_;
}

}  // namespace ryvorn
