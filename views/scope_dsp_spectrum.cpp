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
    size_t first = 0;
    while (first < samples.size() && samples[first].Time < low) ++first;
    size_t end = first;
    while (end < samples.size() && end - first < limit && samples[end].Time <= high) ++end;
    return {first, end - first};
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
    // Only the values the transform takes are copied.
    Values_.resize(static_cast<size_t>(SpectrumBufferSize(span.Count)));
    for (size_t i = 0; i < Values_.size(); ++i) Values_[i] = samples[span.First + i].Value;
    return Compute(Values_, sampleRate);
}

void TScopeSpectrum::Clear() {
    Bars_.clear();
    BufferSize_ = 0;
}

const std::vector<TScopeSpectrumBar>& TScopeSpectrum::Compute(std::span<const int32_t> values,
                                                              double sampleRate) {
    Clear();
    const int n = SpectrumBufferSize(values.size());
    if (n == 0) return Bars_;
    FFT_.SetPower(std::countr_zero(static_cast<unsigned>(n)));
    const auto input = FFT_.RealIn();
    double largestInput = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        input[i] = values[i];
        largestInput = std::max(largestInput, std::abs(input[i]));
    }
    FFT_.Execute();
    FFT_.Amplitudes(Amplitudes_);

    const double noise = largestInput * kNoiseShare;
    double highest = 0;
    Bars_.resize(Amplitudes_.size() - 1);
    for (size_t k = 1; k < Amplitudes_.size(); ++k) {
        TScopeSpectrumBar& bar = Bars_[k - 1];
        bar.Frequency = sampleRate * static_cast<double>(k) / n;
        bar.Amplitude = Amplitudes_[k] < noise ? 0.0 : Amplitudes_[k];
        highest = std::max(highest, bar.Amplitude);
    }
    for (TScopeSpectrumBar& bar : Bars_) {
        if (bar.Amplitude > highest * kMarkShare) bar.Mark = SpectrumMark(bar.Frequency, bar.Amplitude);
    }
    BufferSize_ = n;
    return Bars_;
}

}  // namespace ryvorn
