// SPDX-License-Identifier: MIT
#include "views/scope_dsp_filter_table.h"

#include <charconv>
#include <cmath>
#include <complex>
#include <numbers>

namespace ryvorn {

namespace {

// The analogue prototypes' upper poles for a cutoff of 1 rad/s (the lower ones are their
// conjugates): Butterworth at 135 degrees on the unit circle, and the Bessel pair
// normalised to -3 dB at the cutoff.
std::complex<double> PrototypePole(TScopeFilterType type) {
    if (type == TScopeFilterType::Static) return std::polar(1.0, 0.75 * std::numbers::pi);
    return {-1.1016013306, 0.6360098248};
}

// The cutoff as the names write it: the shortest decimal, with a decimal comma.
std::string CutoffText(double cutoff) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, cutoff);
    std::string s(text, result.ptr);
    for (char& c : s) {
        if (c == '.') c = ',';
    }
    return s;
}

}  // namespace

const char* ScopeFilterTypeName(TScopeFilterType type) {
    return type == TScopeFilterType::Static ? "Static" : "Dynamic";
}

std::string ScopeFilterName(TScopeFilterType type, double cutoff, int speed) {
    std::string frequency = CutoffText(cutoff) + " Hz";
    const size_t width = type == TScopeFilterType::Static ? 7 : 8;
    if (frequency.size() < width) frequency.append(width - frequency.size(), ' ');
    return std::string(ScopeFilterTypeName(type)) + " Freq " + frequency + std::to_string(speed) + "Samp/sec";
}

TScopeFilterEntry DesignScopeFilter(TScopeFilterType type, int speed, double cutoff) {
    const double fs = speed;
    // Bilinear transform with the cutoff pre-warped, so that the digital filter's cutoff is
    // where the analogue one's is.
    const double warped = 2.0 * fs * std::tan(std::numbers::pi * cutoff / fs);
    const std::complex<double> s = PrototypePole(type) * warped;
    const std::complex<double> p = (1.0 + s / (2.0 * fs)) / (1.0 - s / (2.0 * fs));
    const std::complex<double> q = std::conj(p);
    TScopeFilterEntry entry;
    entry.Name = ScopeFilterName(type, cutoff, speed);
    entry.Cutoff = cutoff;
    entry.Type = type;
    entry.Speed = speed;
    entry.c1 = (p + q).real();
    entry.c0 = -(p * q).real();
    // The zeros at z = -1 give 4 at zero frequency: G scales the gain there to 1.
    entry.G = 4.0 / std::abs((1.0 - p) * (1.0 - q));
    return entry;
}

const std::vector<TScopeFilterEntry>& ScopeFilterTable() {
    static const std::vector<TScopeFilterEntry> table = [] {
        std::vector<TScopeFilterEntry> entries;
        for (TScopeFilterType type : {TScopeFilterType::Static, TScopeFilterType::Dynamic}) {
            for (double cutoff : kScopeFilterCutoffs) {
                for (int speed : kScopeFilterSpeeds)
                    entries.push_back(DesignScopeFilter(type, speed, cutoff));
            }
        }
        return entries;
    }();
    return table;
}

std::vector<int> ScopeFilterChoices(TScopeFilterType type, int speed) {
    std::vector<int> choices;
    const auto& table = ScopeFilterTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].Type == type && table[i].Speed == speed) choices.push_back(static_cast<int>(i));
    }
    return choices;
}

int FindScopeFilter(TScopeFilterType type, int speed, double cutoff) {
    for (int i : ScopeFilterChoices(type, speed)) {
        if (std::abs(ScopeFilterTable()[static_cast<size_t>(i)].Cutoff - cutoff) < 1e-9) return i;
    }
    return -1;
}

}  // namespace ryvorn
