// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "device/modules/block_query.h"

namespace ryvorn {

struct TExtRegisterData {
    static constexpr size_t MaxValues = 897;  // per block

    uint16_t Count = 0;
    // The registers FirstFloat..LastFloat (numbered from 1) hold single-precision values;
    // none when FirstFloat is 0 (the short Info gives no range).
    uint16_t FirstFloat = 0;
    uint16_t LastFloat = 0;
    // The Query table: per block its first index (from 0) and its values.
    std::vector<TQueryBlock<int32_t>> Blocks;
    // What Set writes: the register index (from 0) and the value.
    uint16_t WriteIndex = 0;
    int32_t WriteValue = 0;

    bool IsFloat(uint16_t number) const {
        return FirstFloat != 0 && FirstFloat <= number && number <= LastFloat;
    }
    bool operator==(const TExtRegisterData&) const = default;
};

// One register as the direct read reports it.
struct TExtRegisterValue {
    int32_t Value = 0;  // a float register's single-precision bits
    bool IsFloat = false;
    bool operator==(const TExtRegisterValue&) const = default;
};

}  // namespace ryvorn
