// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

namespace ryvorn {

// The 20 bytes stored after the version marker of a task file: four 32-bit values, then
// two 16-bit values (the shape of the controller's interpreter information). The tool
// carries them as read; a new task has all of them zero.
struct TTaskHeader {
    static constexpr size_t Size = 20;

    std::array<uint32_t, 4> Values{};
    std::array<uint16_t, 2> Words{};

    bool operator==(const TTaskHeader&) const = default;
};

}  // namespace ryvorn
