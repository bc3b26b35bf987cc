// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "device/display_bitmap.h"

namespace ryvorn {

// The front panel as the User Interface reports it. The picture itself is the device's
// display bitmap.
struct TUiData {
    static constexpr size_t ParameterCount = 6;

    bool Valid = false;  // the last Info succeeded
    std::array<uint16_t, ParameterCount> DisplayParameters{};
    uint8_t Key = 0;   // passed with the next display read; 0 = none
    uint8_t Band = 0;  // the band (0..7) the next read asks for
    uint8_t Decimals = 0;
    // The high 5 bits of the status byte, kept in place: 0x80 valid, 0x40 over, 0x20 zero,
    // 0x10 stable, 0x08 tare.
    uint8_t DisplayFlags = 0;
    int32_t DisplayValue = 0;  // signed 24-bit

    bool operator==(const TUiData&) const = default;
};

}  // namespace ryvorn
