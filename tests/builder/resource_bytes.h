// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace ryvorn::test {

// Bytes written as hex pairs separated by blanks ("10 00 05 00").
inline std::vector<uint8_t> Hex(const std::string& text) {
    // Tokens are split on whitespace and read as hex by std::stoul, which throws on a token that
    // is not hex. A value above FF is cut to its low byte, and blank text gives no bytes.
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

// Both conversions copy byte for byte with no encoding.
inline std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
inline std::vector<uint8_t> AsBytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace ryvorn::test
