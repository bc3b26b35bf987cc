// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

namespace ryvorn {

struct TWeigherData {
    static constexpr uint32_t DefaultReadMask1 = 0x000000FF;  // bits 0 to 7
    static constexpr uint32_t DefaultReadMask2 = 0x000FFF80;  // bits 7 to 19
    static constexpr uint32_t DefaultWriteMask = 0x000FFE80;  // bits 7 and 9 to 19

    bool Present = false;
    uint32_t ReadMask1 = DefaultReadMask1;
    uint32_t ReadMask2 = DefaultReadMask2;
    uint32_t WriteMask = DefaultWriteMask;
    uint32_t ReturnedMask = 0;         // of the last read
    std::array<int32_t, 32> Values{};  // one slot per mask bit
    // From Info: its 16-bit value and its last 32-bit value, kept as they came.
    uint16_t InfoWord = 0;
    int32_t InfoValue = 0;
    // The command parameter: sent by set, reset and command 4 (and, with its low 16 bits
    // inverted, by the inverse of command 4).
    int32_t Parameter = 0;
    // Info's value to scale, scaled; command 2 sends it back scaled the other way.
    int32_t ScaledValue = 0;
    // The weight step the scaled values keep to; 0: no stepping. The controller does not
    // report it: the caller sets it.
    int32_t StepSize = 0;

    bool operator==(const TWeigherData&) const = default;
};

// A value from the weigher for showing: a tenth of it (halves away from zero), then, with
// a step size, the nearest multiple of the step ((value + step / 2) / step truncated, × step).
int32_t ScaleWeigherValue(int32_t raw, int32_t stepSize);
// A shown value for the weigher: brought to a multiple of the step the same way, then
// multiplied by 10 (kept within 32 bits).
int32_t UnscaleWeigherValue(int32_t value, int32_t stepSize);

}  // namespace ryvorn
