// SPDX-License-Identifier: MIT
// Scope spectrum benchmark. Prints, measured in this one run, the CPU time of the scope's
// spectrum of 65536 samples (a 32768-point transform, bars and marks included) and of FFTW
// called directly on the same values (a real-input transform of the same size, planned
// alike, and the magnitudes of its bins: the least any spectrum does), and their ratio
// (target: at most 1.5).
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "views/scope_dsp_spectrum.h"

using namespace ryvorn;

namespace {

constexpr size_t kSamples = 65536;
constexpr int kPoints = 32768;
constexpr int kRounds = 15;
constexpr int kRepeats = 40;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A run as a scope records it: a sine with noise, sampled every 10 ms.
std::vector<TScopeBuffer::TSample> Run() {
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0, 200);
    std::vector<TScopeBuffer::TSample> samples(kSamples);
    for (size_t i = 0; i < kSamples; ++i) {
        const double v = 50000 + 20000 * std::sin(2 * std::numbers::pi * i / 97.0) + noise(random);
        samples[i] = {static_cast<int32_t>(10 * i), static_cast<int32_t>(std::lround(v))};
    }
    return samples;
}

}  // namespace

int main() {
    const auto samples = Run();
    TScopeSpectrum spectrum;
    double* in = fftw_alloc_real(kPoints);
    fftw_complex* out = fftw_alloc_complex(kPoints / 2 + 1);
    const fftw_plan plan = fftw_plan_dft_r2c_1d(kPoints, in, out, FFTW_ESTIMATE);

    // Warm both up once (plans, caches), then alternate so that the machine's other work
    // falls on both alike.
    spectrum.Compute(samples, 0, 10 * static_cast<int64_t>(kSamples), 100);
    fftw_execute(plan);
    std::vector<double> magnitudes(kPoints / 2);
    std::vector<double> ours;
    std::vector<double> direct;
    double checksum = 0;
    for (int r = 0; r < kRounds; ++r) {
        double start = ThreadCpuSeconds();
        for (int i = 0; i < kRepeats; ++i) {
            checksum += spectrum.Compute(samples, 0, 10 * static_cast<int64_t>(kSamples), 100).size();
        }
        ours.push_back((ThreadCpuSeconds() - start) / kRepeats);
        start = ThreadCpuSeconds();
        for (int i = 0; i < kRepeats; ++i) {
            for (int k = 0; k < kPoints; ++k) in[k] = samples[static_cast<size_t>(k)].Value;
            fftw_execute(plan);
            for (int k = 0; k < kPoints / 2; ++k)
                magnitudes[static_cast<size_t>(k)] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]);
            checksum += magnitudes[1];
        }
        direct.push_back((ThreadCpuSeconds() - start) / kRepeats);
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);

    const double oursMedian = bench::Median(ours);
    const double directMedian = bench::Median(direct);
    std::printf("scope spectrum of %zu samples (%d-point transform): %.1f us\n", kSamples, kPoints,
                oursMedian * 1e6);
    std::printf("FFTW called directly on the same values (transform and magnitudes): %.1f us\n",
                directMedian * 1e6);
    std::printf("ratio spectrum / direct FFTW: %.2f (target: at most 1.5)\n", oursMedian / directMedian);
    std::printf("(checksum %g)\n", checksum);
    return 0;
}
