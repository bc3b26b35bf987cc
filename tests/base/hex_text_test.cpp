// SPDX-License-Identifier: MIT
#include "base/hex_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace ryvorn {
namespace {

// Each of the 256 char values is checked; uppercase A to F sit 6 places after lowercase in digits,
// so 'A' at index 16 gives 10, and any char not in digits gives -1.
TEST(HexText, DigitsOfEitherCaseAndNothingElse) {
    const std::string digits = "0123456789abcdefABCDEF";
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const size_t at = digits.find(ch);
        const int expected = at == std::string::npos ? -1
                             : at < 16               ? static_cast<int>(at)
                                                     : static_cast<int>(at) - 6;
        EXPECT_EQ(HexDigit(ch), expected) << c;
    }
}

TEST(HexText, ValuesAndBytes) {
    // The digit count is a minimum, padded with zeros: 0x617 at 4 becomes "0617".
    EXPECT_EQ(HexDigits(0x617, 4), "0617");
    EXPECT_EQ(HexDigits(0xABCDEF, 2), "ABCDEF") << "a value wider than the digits asked for is not cut";
    EXPECT_EQ(HexDigits(0, 1), "0");
    EXPECT_EQ(HexDigits(0xFFFFFFFFFFFFFFFFull, 8), "FFFFFFFFFFFFFFFF");
    const std::vector<uint8_t> bytes{0x5D, 0xFA, 0x00, 0x10};
    // HexBytes puts a space between bytes by default; the second argument replaces it.
    EXPECT_EQ(HexBytes(bytes), "5D FA 00 10");
    EXPECT_EQ(HexBytes(bytes, ""), "5DFA0010");
    EXPECT_EQ(HexBytes({}), "");
}

}  // namespace
}  // namespace ryvorn
