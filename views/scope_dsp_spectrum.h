// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "views/scope_channel.h"
#include "views/scope_dsp_fft.h"

namespace ryvorn {

// The spectrum chart's texts.
inline constexpr const char* kSpectrumTitle = "Calculated Spectrum";
inline constexpr const char* kSpectrumFrequencyAxis = "Frequency";
inline constexpr const char* kSpectrumAmplitudeAxis = "Amplitude";
inline constexpr const char* kSpectrumButton = "Spectrum analyzer";

// One bar of the spectrum: its frequency in Hz, its height, and whether it carries a mark.
// (The text is made on demand: a 32768-point spectrum has 16383 bars and a handful of marks.)
struct TScopeSpectrumBar {
    double Frequency = 0;
    double Amplitude = 0;
    bool Marked = false;

    // "Freq: %f Hz, Amp: %f", or empty without a mark.
    std::string Mark() const;
};

// The part of a channel the spectrum looks at: from the first sample at or after the
// horizontal range's left edge, the samples up to its right edge (the times ascending).
struct TSampleSpan {
    size_t First = 0;
    size_t Count = 0;
};

// At most limit samples are counted.
TSampleSpan SamplesInRange(std::span<const TScopeBuffer::TSample> samples, int64_t low, int64_t high,
                           size_t limit = SIZE_MAX);

// The transform's size for Count samples: the largest power of two not above it, at most
// 32768; 0 below 4 samples (no spectrum).
int SpectrumBufferSize(size_t count);

// The rate the run was sampled at: 1000 / interval, with interval 0 the controller's
// samples per second; when that is not known (a trace file) the filter panel's speed.
double SpectrumSampleRate(int interval, int samplesPerSecond, int panelSpeed);

// "Freq: %f Hz, Amp: %f" with two decimals, whatever the locale.
std::string SpectrumMark(double frequency, double amplitude);

// The amplitude spectrum of a run's channel 1 as the chart shows it.
class TScopeSpectrum {
  public:
    // The scope view's transform size.
    static constexpr int ViewPower = 10;

    // The bars of the values at the sample rate: one per bin 1 to BufferSize / 2 - 1 of
    // the first BufferSize values; no bars below 4 values. Never reads past the values.
    const std::vector<TScopeSpectrumBar>& Compute(std::span<const int32_t> values, double sampleRate);
    // The bars of the channel's samples in the horizontal range [low, high].
    const std::vector<TScopeSpectrumBar>& Compute(std::span<const TScopeBuffer::TSample> samples, int64_t low,
                                                  int64_t high, double sampleRate);

    const std::vector<TScopeSpectrumBar>& Bars() const { return Bars_; }
    // The size of the last transform; 0 when there were no bars.
    int BufferSize() const { return BufferSize_; }
    void Clear();

  private:
    TdspFFT FFT_{ViewPower};
    // Makes the bars of the values already in the transform's input.
    const std::vector<TScopeSpectrumBar>& MakeBars(int n, double largestInput, double sampleRate);

    std::vector<TScopeSpectrumBar> Bars_;
    // The bars that may carry a mark, kept between computations for their room.
    std::vector<uint32_t> Candidates_;
    int BufferSize_ = 0;
};

}  // namespace ryvorn
