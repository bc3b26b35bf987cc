// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ryvorn {

// The controller's printer: its layout record, its printout (the ticket) and one layout.
struct TPrinterData {
    static constexpr uint16_t MaxChunkChars = 250;

    uint8_t SelectedLayout = 1;        // 1-based
    std::array<uint32_t, 4> Counts{};  // from Info: layouts, columns, rows, label width
    bool Present = true;               // false once Info answered "W"
    std::string QueryText;             // the printer output of the last Query
    std::string LayoutText;

    bool operator==(const TPrinterData&) const = default;
};

}  // namespace ryvorn
