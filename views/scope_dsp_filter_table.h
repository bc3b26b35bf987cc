// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace ryvorn {

// "Static" is a second-order Butterworth low-pass, "Dynamic" a second-order Bessel.
enum class TScopeFilterType { Static, Dynamic };

// One second-order low-pass of the filter table:
// y[n] = x[n] + 2 x[n-1] + x[n-2] + c0 y[n-2] + c1 y[n-1] with x = v / G.
struct TScopeFilterEntry {
    std::string Name;
    double Cutoff = 0;
    TScopeFilterType Type = TScopeFilterType::Static;
    int Speed = 0;
    double G = 0;
    double c0 = 0;
    double c1 = 0;
};

inline constexpr int kScopeFilterSpeeds[] = {1000, 1600};
inline constexpr double kScopeFilterCutoffs[] = {1, 1.4, 2.5, 3.5, 5, 10, 15, 25};

// The 32 entries: Static then Dynamic, by ascending cutoff, 1000 before 1600 samples per
// second; designed once on first use.
const std::vector<TScopeFilterEntry>& ScopeFilterTable();

// The designed entry of a type, speed and cutoff (any of the table's, or another).
TScopeFilterEntry DesignScopeFilter(TScopeFilterType type, int speed, double cutoff);
// "Static Freq 1,4 Hz 1000Samp/sec", "Dynamic Freq 10 Hz   1600Samp/sec".
std::string ScopeFilterName(TScopeFilterType type, double cutoff, int speed);
const char* ScopeFilterTypeName(TScopeFilterType type);

// The table indexes of a type and speed, in table order (the panel's cutoff list).
std::vector<int> ScopeFilterChoices(TScopeFilterType type, int speed);
// The entry of a type, speed and cutoff; -1 when the table has none.
int FindScopeFilter(TScopeFilterType type, int speed, double cutoff);

}  // namespace ryvorn
