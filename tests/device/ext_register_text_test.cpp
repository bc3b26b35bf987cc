// SPDX-License-Identifier: MIT
#include "device/modules/ext_register_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace ryvorn {
namespace {

// Registers from FirstFloat to LastFloat, both ends included, show the float whose bits the value
// holds, and every other register shows the signed integer. So the bits of 1.5f read 1069547520 at
// register 100 but 1.5 at 101. Large floats use exponent form with seven significant digits, and
// NaN and infinity print in capitals.
TEST(ExtRegisterText, FloatRegistersShowTheirFloatAndOthersTheirInteger) {
    TExtRegisterData data;
    data.FirstFloat = 101;
    data.LastFloat = 120;
    const auto bits = [](float f) { return std::bit_cast<int32_t>(f); };
    struct Case {
        uint16_t number;
        int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {100, bits(1.5f), "1069547520"},  // below the range: the integer
        {101, bits(1.5f), "1.5"},
        {120, bits(-0.1f), "-0.1"},
        {120, bits(123456789.0f), "1.234568e+08"},
        {110, bits(std::numeric_limits<float>::quiet_NaN()), "NAN"},
        {110, bits(-std::numeric_limits<float>::infinity()), "-INF"},
        {121, -5, "-5"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtRegisterText(data, c.number, c.value), c.text) << c.number;

    data.FirstFloat = 0;  // a short Info: no float registers at all
    // Register 101 still lies below LastFloat 120, yet it shows the integer.
    EXPECT_EQ(ExtRegisterText(data, 101, bits(1.5f)), "1069547520");
}

}  // namespace
}  // namespace ryvorn
