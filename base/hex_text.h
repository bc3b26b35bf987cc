// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ryvorn {

namespace hex_detail {
inline constexpr std::array<signed char, 256> DigitValues = [] {
    std::array<signed char, 256> table{};
    for (auto& v : table) v = -1;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<signed char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<signed char>(c - 'a' + 10);
    return table;
}();
}  // namespace hex_detail

// The value of one hexadecimal digit of either case, -1 for any other character. A table
// look-up in the header: the Intel HEX reader calls it for every digit of an image.
inline int HexDigit(char c) { return hex_detail::DigitValues[static_cast<unsigned char>(c)]; }

// The value in upper-case hexadecimal, zeros in front up to `digits` (more digits when the
// value needs them): HexDigits(0x617, 4) is "0617".
std::string HexDigits(uint64_t value, int digits);

// Two upper-case digits a byte with the separator between bytes: "5D FA 10".
std::string HexBytes(std::span<const uint8_t> bytes, std::string_view separator = " ");

}  // namespace ryvorn
