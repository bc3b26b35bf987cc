// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace ryvorn {

// The bits of a property's attribute word.
namespace cfgattr {
constexpr uint16_t Readable = 1u << 0;
constexpr uint16_t Writable = 1u << 1;
constexpr uint16_t Command = 1u << 4;
// After a successful write without a device message the property shows "SUCCESSFUL";
// one such property anywhere switches every write to the acknowledged form.
constexpr uint16_t Action = 1u << 5;
constexpr uint16_t Rediscover = 1u << 12;
constexpr uint16_t Live = 1u << 13;
constexpr uint16_t RereadNode = 1u << 14;
constexpr uint16_t RereadAll = 1u << 15;
}  // namespace cfgattr

// The value kinds the format word selects.
enum TConfigKind : int {
    ckNumber = 0,
    ckFloating = 1,
    ckText = 3,
    ckList = 4,
    ckIpAddress = 8,
};

// Bits 3, 7, 12 and 13 of the format word, tested in a fixed order, first match wins;
// kinds 2, 5, 6, 7 and 9 have no text of their own.
constexpr int ConfigKind(uint16_t format) {
    const bool a = format & (1u << 3), b = format & (1u << 7), c = format & (1u << 12),
               dd = format & (1u << 13);
    if (a && b && dd) return 9;
    if (c && dd) return ckIpAddress;
    if (a && dd) return 7;
    if (dd) return 6;
    if (a && b && c) return 5;
    if (b && c) return ckList;
    if (a && c) return ckText;
    if (a) return ckFloating;
    return ckNumber;
}

// The decimals of a number: bits 0 to 2.
constexpr int ConfigDecimals(uint16_t format) { return format & 7; }

}  // namespace ryvorn
