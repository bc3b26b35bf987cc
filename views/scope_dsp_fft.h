// SPDX-License-Identifier: MIT
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace ryvorn {

// The window the real input is multiplied by before the transform.
enum class TFFTWindow { fwNone, fwHamming, fwHanning, fwBlackman, fwGaussian, fwWelch, fwParzen };

// The spectrum transform: a forward transform of BufferSize = 2^Power points over a real and
// an imaginary input, with a selectable window and the scope's amplitude scaling. The
// transform itself is FFTW's; its plans are made once per size and shared by every instance.
class TdspFFT {
  public:
    static constexpr int MinPower = 2;
    static constexpr int MaxPower = 15;
    static constexpr int DefaultPower = 9;

    explicit TdspFFT(int power = DefaultPower);
    ~TdspFFT();
    TdspFFT(const TdspFFT&) = delete;
    TdspFFT& operator=(const TdspFFT&) = delete;

    int Power() const { return Power_; }
    // Clamped to MinPower..MaxPower; a new size clears the inputs.
    void SetPower(int power);
    int BufferSize() const { return 1 << Power_; }
    TFFTWindow Window() const { return Window_; }
    void SetWindow(TFFTWindow window);

    // The inputs, BufferSize values each; Execute leaves them as they are.
    std::span<double> RealIn() { return RealIn_; }
    std::span<double> ImagIn() { return ImagIn_; }
    // The transform of the windowed input, BufferSize bins each (valid after Execute).
    std::span<const double> RealOut() const { return RealOut_; }
    std::span<const double> ImagOut() const { return ImagOut_; }
    // The window's factor per input value.
    std::span<const double> WindowTable() const { return WindowTable_; }

    // Windows the input and transforms it: X[k] = sum x[i] e^(-2 pi j i k / BufferSize).
    void Execute();
    // The amplitudes of bins 0 to BufferSize / 2 - 1: each magnitude times 2 / BufferSize,
    // bin 0 with its real part quartered first.
    void Amplitudes(std::vector<double>& out) const;

    // The real-input path the scope's traces take, without the copies between the arrays
    // above: RealWork is the transform's own input (BufferSize values, overwritten by the
    // window), and RealAmplitudes transforms it and gives the amplitudes as Amplitudes does.
    std::span<double> RealWork() { return {Work_, static_cast<size_t>(BufferSize())}; }
    void RealAmplitudes(std::vector<double>& out);
    // The same path in two steps, for a caller that scales the bins itself: RealTransform
    // windows RealWork and transforms it; RealBins are then bins 0 to BufferSize / 2 (the
    // upper half are their conjugates), unscaled.
    void RealTransform();
    std::span<const std::complex<double>> RealBins() const {
        return {static_cast<const std::complex<double>*>(Complex_),
                static_cast<size_t>(BufferSize() / 2 + 1)};
    }

  private:
    void Resize();
    void FillWindowTable();

    int Power_ = DefaultPower;
    TFFTWindow Window_ = TFFTWindow::fwNone;
    std::vector<double> RealIn_;
    std::vector<double> ImagIn_;
    std::vector<double> RealOut_;
    std::vector<double> ImagOut_;
    std::vector<double> WindowTable_;
    // FFTW's working arrays (fftw_malloc, so that every plan of the size fits them). The
    // transform's output is an array of std::complex<double>, whose layout is FFTW's.
    double* Work_ = nullptr;
    std::complex<double>* Complex_ = nullptr;
};

// The window's factor for value i of n: f = 2 pi i / n, e = (2i - n) / (n + 1).
double FFTWindowValue(TFFTWindow window, int i, int n);

}  // namespace ryvorn
