// SPDX-License-Identifier: MIT
#include "base/hex_text.h"

#include <algorithm>

namespace ryvorn {

namespace {
constexpr char UpperDigits[] = "0123456789ABCDEF";
}  // namespace

// Digits are produced lowest first, padded with zeros, then reversed; the do-while gives "0" for
// zero even when digits is 0 or less.
std::string HexDigits(uint64_t value, int digits) {
    std::string text;
    do {
        text.push_back(UpperDigits[value & 15]);
        value >>= 4;
    } while (value != 0);
    while (static_cast<int>(text.size()) < digits) text.push_back('0');
    std::reverse(text.begin(), text.end());
    return text;
}

std::string HexBytes(std::span<const uint8_t> bytes, std::string_view separator) {
    std::string text;
    // Reserves two digits and one separator per byte, slightly more than needed since n bytes take
    // only n-1 separators.
    text.reserve(bytes.size() * (2 + separator.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) text += separator;
        text.push_back(UpperDigits[bytes[i] >> 4]);
        text.push_back(UpperDigits[bytes[i] & 15]);
    }
    return text;
}

}  // namespace ryvorn
