// SPDX-License-Identifier: MIT
#include "views/scope_dsp_fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <utility>

namespace ryvorn {

namespace {

// FFTW's planner is not thread-safe (executing a plan is), so plans are made under one
// lock and kept for the life of the program: one for real input (the scope's traces) and
// one for complex input per size.
class PlanCache {
  public:
    // Runs when the function-local static in Plans is destroyed at program exit and destroys each
    // plan the cache made.
    ~PlanCache() {
        for (auto& [key, plan] : Plans_) fftw_destroy_plan(plan);
    }

    // Returns the plan for size n and input kind, making it on the first request. The lock covers
    // both the lookup and the planning, so two threads asking for the same new size get one shared
    // plan. Real and complex input of the same n, such as (512, true) and (512, false), are
    // separate entries.
    fftw_plan Get(int n, bool realInput) {
        std::lock_guard lock(Mutex_);
        const auto key = std::make_pair(n, realInput);
        if (auto it = Plans_.find(key); it != Plans_.end()) return it->second;
        // Planned on arrays of their own with the same (fftw_malloc) alignment as every
        // instance's, so that the new-array execute functions may take the instance's.
        auto* in = static_cast<double*>(fftw_malloc(sizeof(double) * 2 * static_cast<size_t>(n)));
        auto* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<size_t>(n)));
        // FFTW_ESTIMATE plans from heuristics alone, without trial transforms on the scratch
        // arrays.
        fftw_plan plan = realInput ? fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE)
                                   : fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(in), out,
                                                      FFTW_FORWARD, FFTW_ESTIMATE);
        // The scratch arrays can go at once: every execution passes its own arrays through the
        // new-array execute functions.
        fftw_free(in);
        fftw_free(out);
        Plans_.emplace(key, plan);
        return plan;
    }

  private:
    std::mutex Mutex_;
    std::map<std::pair<int, bool>, fftw_plan> Plans_;
};

PlanCache& Plans() {
    static PlanCache cache;
    return cache;
}

}  // namespace

// For example, Hanning gives 0 at i = 0 and 1 at i = n / 2. With n = 4 at i = 0, e = -4 / 5, so
// Welch gives 1 - 0.64 = 0.36 and Parzen gives 1 - 0.8 = 0.2.
double FFTWindowValue(TFFTWindow window, int i, int n) {
    const double f = 2.0 * std::numbers::pi * i / n;
    const double e = static_cast<double>(2 * i - n) / (n + 1);
    switch (window) {
        case TFFTWindow::fwNone: return 1.0;
        case TFFTWindow::fwHamming: return 0.54 - 0.46 * std::cos(f);
        case TFFTWindow::fwHanning: return 0.5 - 0.5 * std::cos(f);
        case TFFTWindow::fwBlackman: return 0.42 - 0.5 * std::cos(f) + 0.08 * std::cos(2.0 * f);
        // With d = 2i - n the factor is exp(-0.5 d² / n²): about 0.607 at i = 0 and 1 at i = n /
        // 2.
        case TFFTWindow::fwGaussian: {
            const double d = 2.0 * i - n;
            return std::exp(-0.5 * d * d / (static_cast<double>(n) * n));
        }
        case TFFTWindow::fwWelch: return 1.0 - e * e;
        case TFFTWindow::fwParzen: return 1.0 - std::abs(e);
    }
    // Reached only for a value outside the enumerators, which is treated as no window.
    return 1.0;
}

TdspFFT::TdspFFT(int power) { SetPower(power); }

TdspFFT::~TdspFFT() {
    fftw_free(Work_);
    fftw_free(Complex_);
}

// The inputs are still empty on the call from the constructor, so that call resizes even though
// the power equals the default.
void TdspFFT::SetPower(int power) {
    power = std::clamp(power, MinPower, MaxPower);
    if (power == Power_ && !RealIn_.empty()) return;
    Power_ = power;
    Resize();
}

// Only the table is refilled; the buffers keep their size and contents.
void TdspFFT::SetWindow(TFFTWindow window) {
    Window_ = window;
    FillWindowTable();
}

// Every input and output vector is reset to zeros. Work_ holds 2n doubles because the complex path
// uses it as n fftw_complex values.
void TdspFFT::Resize() {
    const auto n = static_cast<size_t>(BufferSize());
    RealIn_.assign(n, 0.0);
    ImagIn_.assign(n, 0.0);
    RealOut_.assign(n, 0.0);
    ImagOut_.assign(n, 0.0);
    fftw_free(Work_);
    fftw_free(Complex_);
    // Room for n complex values: the complex transform's input, or the real one's.
    Work_ = static_cast<double*>(fftw_malloc(sizeof(double) * 2 * n));
    Complex_ = static_cast<std::complex<double>*>(fftw_malloc(sizeof(fftw_complex) * n));
    FillWindowTable();
}

void TdspFFT::FillWindowTable() {
    const int n = BufferSize();
    WindowTable_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) WindowTable_[static_cast<size_t>(i)] = FFTWindowValue(Window_, i, n);
}

void TdspFFT::Execute() {
    const int n = BufferSize();
    const auto half = static_cast<size_t>(n / 2);
    auto* out = reinterpret_cast<fftw_complex*>(Complex_);
    const bool windowed = Window_ != TFFTWindow::fwNone;
    // The path depends on an exact test: a single nonzero imaginary value anywhere takes the full
    // complex transform.
    const bool realInput = std::all_of(ImagIn_.begin(), ImagIn_.end(), [](double v) { return v == 0.0; });
    if (realInput) {
        // The traces are real: the half-length transform, and the upper half of the bins as
        // the conjugates of the lower.
        for (size_t i = 0; i < RealIn_.size(); ++i)
            Work_[i] = windowed ? RealIn_[i] * WindowTable_[i] : RealIn_[i];
        fftw_execute_dft_r2c(Plans().Get(n, true), Work_, out);
        // The r2c transform fills only bins 0 to n / 2. For n = 8, half = 4: bins 0 to 4 are
        // copied, and bins 5, 6 and 7 are taken from bins 3, 2 and 1 with their imaginary parts
        // negated.
        for (size_t k = 0; k <= half; ++k) {
            RealOut_[k] = out[k][0];
            ImagOut_[k] = out[k][1];
        }
        for (size_t k = half + 1; k < RealOut_.size(); ++k) {
            RealOut_[k] = out[RealOut_.size() - k][0];
            ImagOut_[k] = -out[RealOut_.size() - k][1];
        }
        return;
    }
    auto* in = reinterpret_cast<fftw_complex*>(Work_);
    for (size_t i = 0; i < RealIn_.size(); ++i) {
        const double w = windowed ? WindowTable_[i] : 1.0;
        // Only the real input is windowed: the imaginary part is no trace.
        in[i][0] = RealIn_[i] * w;
        in[i][1] = ImagIn_[i];
    }
    fftw_execute_dft(Plans().Get(n, false), in, out);
    for (size_t k = 0; k < RealOut_.size(); ++k) {
        RealOut_[k] = out[k][0];
        ImagOut_[k] = out[k][1];
    }
}

// The window is applied in place, so a second call without refilling RealWork windows the values
// twice.
void TdspFFT::RealTransform() {
    const int n = BufferSize();
    if (Window_ != TFFTWindow::fwNone) {
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) Work_[i] *= WindowTable_[i];
    }
    // Writes bins 0 to n / 2 into Complex_, which RealBins then exposes.
    fftw_execute_dft_r2c(Plans().Get(n, true), Work_, reinterpret_cast<fftw_complex*>(Complex_));
}

// For n = 512: half = 256, scale = 1 / 256 = 2 / n, and out gets 256 amplitudes. Bin n / 2 is left
// out.
void TdspFFT::RealAmplitudes(std::vector<double>& out) {
    RealTransform();
    const auto bins = RealBins();
    const auto half = static_cast<size_t>(BufferSize() / 2);
    const double scale = 1.0 / static_cast<double>(half);
    out.resize(half);
    const double re0 = 0.25 * bins[0].real();
    out[0] = std::sqrt(re0 * re0 + bins[0].imag() * bins[0].imag()) * scale;
    for (size_t k = 1; k < half; ++k)
        out[k] = std::sqrt(bins[k].real() * bins[k].real() + bins[k].imag() * bins[k].imag()) * scale;
}

// Reads RealOut_ and ImagOut_ as the last Execute left them; RealTransform does not update these.
void TdspFFT::Amplitudes(std::vector<double>& out) const {
    const size_t half = static_cast<size_t>(BufferSize() / 2);
    const double scale = 1.0 / static_cast<double>(half);
    out.resize(half);
    const double re0 = 0.25 * RealOut_[0];
    out[0] = std::sqrt(re0 * re0 + ImagOut_[0] * ImagOut_[0]) * scale;
    for (size_t k = 1; k < half; ++k) {
        out[k] = std::sqrt(RealOut_[k] * RealOut_[k] + ImagOut_[k] * ImagOut_[k]) * scale;
    }
}

}  // namespace ryvorn
