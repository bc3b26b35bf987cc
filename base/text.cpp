// SPDX-License-Identifier: MIT
#include "base/text.h"

namespace ryvorn {

namespace {

// A fixed set of ASCII white-space bytes, so Latin-1 bytes above 127 never count as blanks,
// whatever the locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Trimmed(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && IsSpace(text[first])) ++first;
    while (last > first && IsSpace(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    // Texts of different lengths are unequal at once. Only A to Z are folded, so every other byte
    // must match exactly.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

}  // namespace ryvorn
