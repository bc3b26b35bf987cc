// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "device/modules/block_query.h"

namespace ryvorn {

// One indicator as the controller reports it.
struct TIndicatorEntry {
    int32_t Value = 0;     // signed 24-bit
    uint8_t Decimals = 0;  // low 3 bits of the entry's first byte
    uint8_t Flags = 0;     // its high 5 bits, kept in place (0x80 available, 0x40 over/under)
    bool operator==(const TIndicatorEntry&) const = default;
};

struct TIndicatorData {
    static constexpr size_t MaxEntries = 99;  // per block

    uint16_t Count = 0;
    uint16_t SecondValue = 0;
    // The Query table: per block its first index (from 0) and its entries.
    std::vector<TQueryBlock<TIndicatorEntry>> Blocks;

    bool operator==(const TIndicatorData&) const = default;
};

}  // namespace ryvorn
