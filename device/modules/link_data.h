// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ryvorn {

// The label link tables: which label a program, recipe or result shows, by table type.
// Type 0 and type 3 are single tables; types 1 and 2 hold 32 and 256 entries per index
// (an index per link).
struct TLinkData {
    static constexpr size_t TypeCount = 4;
    // What each type holds at most per index (type 0: the links themselves); the tool's
    // link file keeps 16 + 16 x 32 + 16 x 256 + 100 entries.
    static constexpr uint8_t MaxLinks = 16;
    static constexpr std::array<uint16_t, TypeCount> MaxPerIndex{MaxLinks, 32, 256, 100};
    static constexpr uint16_t MaxChunkEntries = 100;

    uint8_t LinkCount = 0;                    // from Info, at most MaxLinks
    std::array<uint16_t, TypeCount> Sizes{};  // from Info, clamped to MaxPerIndex
    uint8_t TableType = 0;                    // the table of the next read or write
    uint8_t TableIndex = 0;
    uint16_t First = 0;
    uint16_t Count = 0;
    std::array<std::vector<uint16_t>, TypeCount> Tables;

    // Entries of one index of a table type: type 0 the link count, types 1..3 the first,
    // second and third size.
    uint16_t EntriesOf(uint8_t type) const;
    // Where entry `entry` of index `index` stands in its table.
    static size_t Position(uint8_t type, uint8_t index, uint16_t entry);
    bool operator==(const TLinkData&) const = default;
};

inline uint16_t TLinkData::EntriesOf(uint8_t type) const {
    if (type == 0) return LinkCount;
    return type < TypeCount ? Sizes[type - 1] : 0;
}

inline size_t TLinkData::Position(uint8_t type, uint8_t index, uint16_t entry) {
    if (type == 1) return size_t{index} * 32 + entry;
    if (type == 2) return size_t{index} * 256 + entry;
    return entry;
}

}  // namespace ryvorn
