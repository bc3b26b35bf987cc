// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace ryvorn {

// The controller's system counters.
struct TSysInterfaceData {
    uint32_t Resets = 0;
    uint32_t AliveTime = 0;
    uint32_t UpTime = 0;
    bool operator==(const TSysInterfaceData&) const = default;
};

}  // namespace ryvorn
