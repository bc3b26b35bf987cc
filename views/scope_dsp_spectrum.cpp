// SPDX-License-Identifier: MIT
#include "views/scope_dsp_spectrum.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <complex>
#include <functional>

namespace ryvorn {

namespace {

constexpr int kMinBufferSize = 4;
constexpr int kMaxBufferSize = 1 << TdspFFT::MaxPower;
// Bars no higher than this share of the highest carry no mark.
constexpr double kMarkShare = 0.2;
// A transform's rounding leaves a few units of the last place where the true amplitude is
// 0 (a constant trace); heights below this share of the largest input are such noise.
constexpr double kNoiseShare = 1e-10;

// Fills the transform's input with the first input.size() values (value(item) of each
// item) and gives the largest of their magnitudes. The extremes are kept as integers: a
// comparison of doubles would hold every step up until the one before had finished.
template <class Item, class Value>
double FillInput(std::span<double> input, std::span<const Item> items, Value value) {
    if (input.empty()) return 0;
    int32_t low = std::invoke(value, items[0]);
    int32_t high = low;
    for (size_t i = 0; i < input.size(); ++i) {
        const int32_t v = std::invoke(value, items[i]);
        input[i] = v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return std::max(std::abs(static_cast<double>(low)), std::abs(static_cast<double>(high)));
}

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
    return MakeBars(n, FillInput(FFT_.RealWork(), samples.subspan(span.First), &TScopeBuffer::TSample::Value),
                    sampleRate);
}

const std::vector<TScopeSpectrumBar>& TScopeSpectrum::Compute(std::span<const int32_t> values,
                                                              double sampleRate) {
    const int n = SpectrumBufferSize(values.size());
    if (n == 0) {
        Clear();
        return Bars_;
    }
    FFT_.SetPower(std::countr_zero(static_cast<unsigned>(n)));
    return MakeBars(n, FillInput(FFT_.RealWork(), values, std::identity{}), sampleRate);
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
    FFT_.RealTransform();
    const auto bins = FFT_.RealBins();
    const size_t half = static_cast<size_t>(n / 2);
    // The amplitudes as TdspFFT::Amplitudes scales them (bin 0, quartered, is no bar).
    const double scale = 1.0 / static_cast<double>(half);
    const double noise = largestInput * kNoiseShare;
    // n is a power of two: rate / n * k is exactly rate * k / n, without a division a bar.
    const double step = sampleRate / n;
    // Resized, not rebuilt: a chart redrawn with the same range reuses the bars.
    Bars_.resize(half - 1);
    // One pass writes the bars and finds the highest. A bar that was not above the share
    // of the highest so far cannot be above it of the final highest, so only the bars that
    // were are looked at again once the highest is known.
    TScopeSpectrumBar* const bars = Bars_.data();
    double highest = 0;
    double markAbove = 0;  // the share of the highest so far
    Candidates_.clear();
    for (size_t k = 1; k < half; ++k) {
        const std::complex<double> bin = bins[k];
        double amplitude = std::sqrt(bin.real() * bin.real() + bin.imag() * bin.imag()) * scale;
        if (amplitude < noise) amplitude = 0.0;
        TScopeSpectrumBar& bar = bars[k - 1];
        bar.Frequency = step * static_cast<double>(k);
        bar.Amplitude = amplitude;
        bar.Marked = false;
        if (amplitude > markAbove) {
            if (amplitude > highest) {
                highest = amplitude;
                markAbove = highest * kMarkShare;
            }
            Candidates_.push_back(static_cast<uint32_t>(k - 1));
        }
    }
    for (uint32_t i : Candidates_) bars[i].Marked = bars[i].Amplitude > markAbove;
    BufferSize_ = n;
    return Bars_;
}

}  // namespace ryvorn
