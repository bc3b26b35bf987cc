// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "device/date_time.h"

namespace ryvorn {

// One stored result.
struct TResultSlot {
    uint16_t Index = 0;
    TDateTime Time;  // zero when the stamp is not an existing date and time
    int32_t Tag = 0;
    int32_t Value = 0;
    uint16_t Format = 0;  // low 3 bits: the decimals of Value
    uint16_t Unit = 0;    // a label number of the device's unit texts, 0 for none

    uint8_t Decimals() const { return Format & 0x07; }
    bool operator==(const TResultSlot&) const = default;
};

struct TResultData {
    static constexpr size_t MaxSlots = 16;  // the masks have 16 bits
    static constexpr size_t SlotBytes = 20;

    uint32_t SlotCount = 0;  // from Info, at most MaxSlots
    uint32_t SecondCount = 0;
    uint16_t SelectionMask = 0;
    uint16_t ReturnedMask = 0;  // only slots below the slot count
    uint16_t AcknowledgedMask = 0;
    std::array<TResultSlot, MaxSlots> Slots{};

    // The bits of the slots below the slot count.
    uint16_t SlotMask() const;
    bool operator==(const TResultData&) const = default;
};

}  // namespace ryvorn
