// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace ryvorn {

// Packed decimal, as the controller's clock keeps its fields: the tens in the high nibble,
// the units in the low one. Values of 100 and above keep their last two digits.
inline uint8_t ToBcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }
inline int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

}  // namespace ryvorn
