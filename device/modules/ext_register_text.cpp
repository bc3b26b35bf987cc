// SPDX-License-Identifier: MIT
#include "device/modules/ext_register_text.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace ryvorn {

std::string FloatText(float value) {
    // NaN and infinities are caught before snprintf, whose text for them varies by library.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

std::string ExtRegisterText(const TExtRegisterData& data, uint16_t number, int32_t value) {
    // bit_cast reads the raw register bits as a float without numeric conversion.
    return data.IsFloat(number) ? FloatText(std::bit_cast<float>(value)) : std::to_string(value);
}

}  // namespace ryvorn
