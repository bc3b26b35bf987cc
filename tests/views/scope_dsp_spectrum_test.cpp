// SPDX-License-Identifier: MIT
#include "views/scope_dsp_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "views/scope_dsp_fft.h"

namespace ryvorn {
namespace {

using Complex = std::complex<double>;

// The transform written out as its sum, the oracle the FFT is checked against.
std::vector<Complex> DirectDft(const std::vector<Complex>& x) {
    // The n^2 sum is cheap enough at the sizes used here, 4 to 2048 points.
    const size_t n = x.size();
    std::vector<Complex> out(n);
    for (size_t k = 0; k < n; ++k) {
        Complex sum = 0;
        for (size_t i = 0; i < n; ++i) {
            // Index product reduced modulo n, so that the angle stays small and exact.
            const double angle = -2.0 * std::numbers::pi * static_cast<double>((i * k) % n) / n;
            sum += x[i] * std::polar(1.0, angle);
        }
        out[k] = sum;
    }
    return out;
}

// A seeded Mersenne Twister, so the same count and seed always give the same trace; values lie
// within ±100000, which sets the scale of the tolerances below.
std::vector<int32_t> RandomTrace(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> value(-100000, 100000);
    std::vector<int32_t> trace(count);
    for (int32_t& v : trace) v = value(random);
    return trace;
}

TEST(DspFftTest, TransformsMatchTheDirectSumForRealAndComplexInputWithEveryWindow) {
    const TFFTWindow windows[] = {TFFTWindow::fwNone,     TFFTWindow::fwHamming,  TFFTWindow::fwHanning,
                                  TFFTWindow::fwBlackman, TFFTWindow::fwGaussian, TFFTWindow::fwWelch,
                                  TFFTWindow::fwParzen};
    // Powers 2, 5 and 9 give 4, 32 and 512 points.
    for (int power : {2, 5, 9}) {
        for (TFFTWindow window : windows) {
            for (bool complexInput : {false, true}) {
                SCOPED_TRACE(testing::Message() << "power " << power << " window " << static_cast<int>(window)
                                                << (complexInput ? " complex" : " real"));
                TdspFFT fft(power);
                fft.SetWindow(window);
                const int n = fft.BufferSize();
                ASSERT_EQ(n, 1 << power);
                const auto re = RandomTrace(static_cast<size_t>(n), 7u + static_cast<uint32_t>(power));
                const auto im = RandomTrace(static_cast<size_t>(n), 99);
                std::vector<Complex> x(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    const auto u = static_cast<size_t>(i);
                    fft.RealIn()[u] = re[u];
                    fft.ImagIn()[u] = complexInput ? im[u] : 0.0;
                    // The oracle windows only the real part, so Execute must leave the imaginary
                    // input unwindowed.
                    x[u] = Complex(re[u] * FFTWindowValue(window, i, n), complexInput ? im[u] : 0.0);
                }
                fft.Execute();
                const auto expected = DirectDft(x);
                for (size_t k = 0; k < expected.size(); ++k) {
                    // The bound grows with n times the largest input: 1e-6 · 512 · 100000 ≈ 51 at
                    // 512 points.
                    EXPECT_NEAR(fft.RealOut()[k], expected[k].real(), 1e-6 * n * 100000) << "bin " << k;
                    EXPECT_NEAR(fft.ImagOut()[k], expected[k].imag(), 1e-6 * n * 100000) << "bin " << k;
                }
                // The inputs are left as they were.
                EXPECT_EQ(fft.RealIn()[1], re[1]);
            }
        }
    }
}

TEST(DspFftTest, WindowValuesUseTheLengthNotLengthMinusOne) {
    struct Case {
        TFFTWindow Window;
        int I;
        int N;
        double Value;
    };
    // The expected values divide by N, not N - 1: Hamming at i = 0 is 0.54 - 0.46 = 0.08 and
    // reaches 1 at N/2 = 4; Gaussian at 0 is 4 over a half-width of 4, giving exp(-0.5); Welch and
    // Parzen divide by (N + 1)/2 = 4.5, so Welch at 0 is 1 - (8/9)^2 and Parzen at 6 is 1 - 2/4.5.
    const Case cases[] = {
        {TFFTWindow::fwNone, 3, 8, 1.0},
        {TFFTWindow::fwHamming, 0, 8, 0.08},
        {TFFTWindow::fwHamming, 4, 8, 1.0},
        {TFFTWindow::fwHanning, 2, 8, 0.5},
        {TFFTWindow::fwBlackman, 0, 8, 0.0},
        {TFFTWindow::fwBlackman, 4, 8, 1.0},
        {TFFTWindow::fwGaussian, 0, 8, std::exp(-0.5)},
        {TFFTWindow::fwGaussian, 4, 8, 1.0},
        {TFFTWindow::fwWelch, 0, 8, 1.0 - (8.0 / 9.0) * (8.0 / 9.0)},
        {TFFTWindow::fwWelch, 4, 8, 1.0},
        {TFFTWindow::fwParzen, 0, 8, 1.0 / 9.0},
        {TFFTWindow::fwParzen, 6, 8, 1.0 - 4.0 / 9.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(FFTWindowValue(c.Window, c.I, c.N), c.Value, 1e-12)
            << "window " << static_cast<int>(c.Window) << " i " << c.I;
    }
    // The table SetWindow fills for power 3 uses the same length, 8, so its first entry is the
    // Hamming 0.08.
    TdspFFT fft(3);
    fft.SetWindow(TFFTWindow::fwHamming);
    EXPECT_NEAR(fft.WindowTable()[0], 0.08, 1e-12);
}

TEST(DspFftTest, PowerIsClampedAndAmplitudesQuarterBinZero) {
    // The default is power 9, 512 points; SetPower clamps to 2 through 15, so 1 gives 4 points and
    // 16 gives 32768.
    TdspFFT fft;
    EXPECT_EQ(fft.Power(), 9);
    fft.SetPower(1);
    EXPECT_EQ(fft.BufferSize(), 4);
    fft.SetPower(16);
    EXPECT_EQ(fft.BufferSize(), 32768);

    // x = 3 + 2 cos(2 pi i / 8): bin 0 holds 24, bins 1 and 7 hold 8 each.
    fft.SetPower(3);
    for (int i = 0; i < 8; ++i)
        fft.RealIn()[static_cast<size_t>(i)] = 3 + 2 * std::cos(std::numbers::pi * i / 4);
    fft.Execute();
    // Amplitudes gives n/2 values, each |X_k| / (n/2), bin 0 further scaled by a quarter: 8/4 = 2
    // recovers the cosine's 2, while bin 0 gives 24/4 · 0.25 = 1.5.
    std::vector<double> amplitudes;
    fft.Amplitudes(amplitudes);
    ASSERT_EQ(amplitudes.size(), 4u);
    EXPECT_NEAR(amplitudes[0], 24 * 0.25 / 4, 1e-12);
    EXPECT_NEAR(amplitudes[1], 2.0, 1e-12);
    EXPECT_NEAR(amplitudes[2], 0.0, 1e-12);
    EXPECT_NEAR(amplitudes[3], 0.0, 1e-12);
}

TEST(ScopeSpectrumTest, BarsAreTheScaledDirectSumOfTheFirstPowerOfTwoValues) {
    // 3000 values: the first 2048 are transformed, and nothing after them counts.
    const auto trace = RandomTrace(3000, 5);
    // The spectrum applies no window, since the expected bars come from the plain direct sum of
    // the first 2048 values.
    TScopeSpectrum spectrum;
    const double rate = 100;
    const auto& bars = spectrum.Compute(trace, rate);
    ASSERT_EQ(spectrum.BufferSize(), 2048);
    // Bars cover bins 1 to n/2 - 1, 1023 for 2048 points; bin 0 and bin n/2 are left out, and bar
    // k - 1 is bin k at rate · k / n.
    ASSERT_EQ(bars.size(), 1023u);
    std::vector<Complex> x(trace.begin(), trace.begin() + 2048);
    const auto expected = DirectDft(x);
    double highest = 0;
    for (const auto& bar : bars) highest = std::max(highest, bar.Amplitude);
    for (size_t k = 1; k < 1024; ++k) {
        const TScopeSpectrumBar& bar = bars[k - 1];
        EXPECT_DOUBLE_EQ(bar.Frequency, rate * k / 2048);
        // Amplitude is |X_k| / (n/2), the same scale Amplitudes uses.
        EXPECT_NEAR(bar.Amplitude, std::abs(expected[k]) / 1024, 1e-6) << "bin " << k;
        // A bar is marked only when it is strictly above a fifth of the highest bar in the whole
        // set.
        EXPECT_EQ(bar.Mark().empty(), !(bar.Amplitude > 0.2 * highest)) << "bin " << k;
    }
}

TEST(ScopeSpectrumTest, SineGivesOneMarkedPeakAtItsFrequency) {
    // 1000 visible samples: a 512-point transform with bars from R / 512 to 255 R / 512.
    const double rate = 1000.0 / 10;
    std::vector<int32_t> trace(1000);
    for (size_t i = 0; i < trace.size(); ++i) {
        trace[i] =
            static_cast<int32_t>(std::lround(500 + 1000 * std::sin(2 * std::numbers::pi * 32 * i / 512)));
    }
    TScopeSpectrum spectrum;
    const auto& bars = spectrum.Compute(trace, rate);
    ASSERT_EQ(bars.size(), 255u);
    EXPECT_DOUBLE_EQ(bars.front().Frequency, rate / 512);
    EXPECT_DOUBLE_EQ(bars.back().Frequency, 255 * rate / 512);
    int marked = 0;
    for (const auto& bar : bars) marked += bar.Mark().empty() ? 0 : 1;
    // Every other bar holds only rounding noise, far below a fifth of 1000, so just one is marked.
    EXPECT_EQ(marked, 1);
    // Whole-number samples of the sine leave its height within a fraction of a unit.
    EXPECT_NEAR(bars[31].Amplitude, 1000, 0.5);
    EXPECT_EQ(bars[31].Mark(), SpectrumMark(6.25, bars[31].Amplitude));
    // The prefix stops at one decimal, so a height a few hundredths off 1000 still matches; the
    // mark itself has two.
    EXPECT_EQ(bars[31].Mark().substr(0, 26), "Freq: 6.25 Hz, Amp: 1000.0");
}

TEST(ScopeSpectrumTest, MarksFollowTheHighestBarWhereverItComes) {
    // Three sines of bins 10, 20 and 30: heights rising, then falling, on the same bars.
    const auto sines = [](double a10, double a20, double a30) {
        std::vector<int32_t> trace(512);
        for (size_t i = 0; i < trace.size(); ++i) {
            const double t = 2 * std::numbers::pi * static_cast<double>(i) / 512;
            trace[i] = static_cast<int32_t>(
                std::lround(a10 * std::sin(10 * t) + a20 * std::sin(20 * t) + a30 * std::sin(30 * t)));
        }
        return trace;
    };
    // In {100, 300, 1000} bin 10 is the highest bar so far when its turn comes, yet stays
    // unmarked, so the threshold is a fifth of the overall maximum, 200, not of a running one.
    const struct {
        double A10, A20, A30;
        std::vector<size_t> Marked;  // bins
    } cases[] = {
        {100, 300, 1000, {20, 30}},   // the first peak is below a fifth of the last
        {1000, 300, 100, {10, 20}},   // the last is below a fifth of the first
        {1000, 199, 1000, {10, 30}},  // just below a fifth
        {1000, 1000, 1000, {10, 20, 30}},
    };
    // One spectrum is reused; each Compute replaces the bars, so nothing from the previous case
    // remains.
    TScopeSpectrum spectrum;
    for (const auto& c : cases) {
        const auto& bars = spectrum.Compute(sines(c.A10, c.A20, c.A30), 512);
        std::vector<size_t> marked;
        // k counts bins from 1, so bar k - 1 is bin k.
        for (size_t k = 1; k <= bars.size(); ++k) {
            if (!bars[k - 1].Mark().empty()) marked.push_back(k);
        }
        EXPECT_EQ(marked, c.Marked) << c.A10 << " " << c.A20 << " " << c.A30;
    }
}

TEST(ScopeSpectrumTest, ConstantTraceGivesFlatBarsWithoutMarksAndShortTracesNoBars) {
    TScopeSpectrum spectrum;
    // A constant lives only in bin 0, so every bar must be exactly zero, and 0 is not above a
    // fifth of 0, so none is marked.
    const std::vector<int32_t> constant(1000, 123456);
    const auto& bars = spectrum.Compute(constant, 1000);
    ASSERT_EQ(bars.size(), 255u);
    for (const auto& bar : bars) {
        EXPECT_EQ(bar.Amplitude, 0.0);
        EXPECT_TRUE(bar.Mark().empty());
    }
    // Below 4 values there is no transform at all and BufferSize reports 0, even after a larger
    // one.
    for (size_t count : {0u, 1u, 3u}) {
        const std::vector<int32_t> few(count, 7);
        EXPECT_TRUE(spectrum.Compute(few, 1000).empty()) << count;
        EXPECT_EQ(spectrum.BufferSize(), 0);
    }
    // Exactly 4 values: one bar, read from those 4 and no further.
    const std::vector<int32_t> four{0, 1000, 0, -1000};
    // {0, 1000, 0, -1000} gives X_1 = -1000j - 1000j = -2000j, and |X_1| / 2 = 1000, at 1000 · 1 /
    // 4 = 250 Hz.
    ASSERT_EQ(spectrum.Compute(four, 1000).size(), 1u);
    EXPECT_NEAR(spectrum.Bars()[0].Amplitude, 1000, 1e-9);
    EXPECT_DOUBLE_EQ(spectrum.Bars()[0].Frequency, 250);
}

TEST(ScopeSpectrumTest, SizesRatesRangesAndMarks) {
    const std::pair<size_t, int> sizes[] = {{0, 0},      {3, 0},       {4, 4},         {5, 4},
                                            {1000, 512}, {1024, 1024}, {65536, 32768}, {100000, 32768}};
    // The buffer is the largest power of two not above the count, 0 below 4 and capped at 32768:
    // 1000 gives 512, 100000 gives 32768.
    for (const auto& [count, size] : sizes) EXPECT_EQ(SpectrumBufferSize(count), size) << count;

    // A nonzero first argument gives 1000 divided by it and the second is then ignored; otherwise
    // a nonzero second argument is the rate, and with both zero the third is.
    EXPECT_DOUBLE_EQ(SpectrumSampleRate(10, 0, 1600), 100);
    EXPECT_DOUBLE_EQ(SpectrumSampleRate(3, 500, 1000), 1000.0 / 3);
    EXPECT_DOUBLE_EQ(SpectrumSampleRate(0, 2500, 1600), 2500);
    EXPECT_DOUBLE_EQ(SpectrumSampleRate(0, 0, 1600), 1600);
    EXPECT_DOUBLE_EQ(SpectrumSampleRate(0, 0, 1000), 1000);

    std::vector<TScopeBuffer::TSample> samples;
    for (int32_t t = 0; t <= 50; t += 10) samples.push_back({t, t * 2});
    struct Range {
        int64_t Low, High;
        size_t First, Count;
    };
    // Bounds are inclusive: 5..35 takes times 10, 20 and 30 from index 1. An empty span still
    // reports where the range would start: 51..90 gives 6, past the end, and the reversed 30..10
    // gives 3.
    const Range ranges[] = {{0, 50, 0, 6},  {5, 35, 1, 3},   {20, 20, 2, 1},
                            {51, 90, 6, 0}, {-10, -1, 0, 0}, {30, 10, 3, 0}};
    for (const Range& r : ranges) {
        const TSampleSpan span = SamplesInRange(samples, r.Low, r.High);
        EXPECT_EQ(span.First, r.First) << r.Low << ".." << r.High;
        EXPECT_EQ(span.Count, r.Count) << r.Low << ".." << r.High;
    }

    // A channel's samples: only those in the range, from its left edge.
    TScopeSpectrum spectrum;
    // Times 10 to 45 take the samples at 10, 20, 30 and 40, four values, so a 4-point transform
    // and one bar.
    ASSERT_EQ(spectrum.Compute(samples, 10, 45, 100).size(), 1u);
    ASSERT_EQ(spectrum.BufferSize(), 4);
    // Values 20, 40, 60, 80: bin 1 is -40 + 40j, amplitude |X1| / 2.
    EXPECT_NEAR(spectrum.Bars()[0].Amplitude, std::sqrt(3200.0) / 2, 1e-9);
    // 15 to 40 holds only three samples, too few for a transform.
    EXPECT_TRUE(spectrum.Compute(samples, 15, 40, 100).empty());

    // Both numbers are written with two decimals: 0.1953125 → 0.20 and 12.346 → 12.35.
    EXPECT_EQ(SpectrumMark(6.25, 1000), "Freq: 6.25 Hz, Amp: 1000.00");
    EXPECT_EQ(SpectrumMark(0.1953125, 12.346), "Freq: 0.20 Hz, Amp: 12.35");
}

}  // namespace
}  // namespace ryvorn
