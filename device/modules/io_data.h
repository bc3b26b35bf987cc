// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "device/modules/block_query.h"

namespace ryvorn {

// A list of I/O numbers to switch on (Set) or off (Reset).
struct TIoBitList {
    static constexpr size_t Capacity = 17;
    uint8_t Count = 0;
    std::array<uint16_t, Capacity> Bits{};

    std::span<const uint16_t> Numbers() const { return {Bits.data(), Count}; }
    bool operator==(const TIoBitList&) const = default;
};

// The controller's inputs, outputs and markers.
//
// They share one bit space that the Query addresses by state bytes. An I/O is named by its
// I/O number, first number + 1 .. first number + size of its kind, as the I/O page shows it;
// I/O number n is bit n - 1 of that space, and the Set and Reset lists carry I/O numbers.
struct TIoData {
    static constexpr size_t MaxStateBytes = 75;  // per group
    static constexpr size_t InfoCount = 9;

    // Sizes in bits of inputs, outputs and markers; one further value; the first numbers of
    // inputs, outputs and markers; two further values.
    std::array<uint16_t, InfoCount> Info{};
    // The Query table: per group its first byte index and its state bytes, bit 0 first.
    std::vector<TQueryBlock<uint8_t>> Groups;
    TIoBitList SetList;
    TIoBitList ResetList;

    uint16_t InputSize() const { return Info[0]; }
    uint16_t OutputSize() const { return Info[1]; }
    uint16_t MarkerSize() const { return Info[2]; }
    uint16_t FirstInput() const { return Info[4]; }
    uint16_t FirstOutput() const { return Info[5]; }
    uint16_t FirstMarker() const { return Info[6]; }

    // The groups of inputs, outputs and markers, in this order, as the Info values place
    // them: from first number / 8 over as many bytes as their bits take (at most 75).
    std::vector<TBlockRange> KindGroups() const;
    // The state of an I/O number in the three groups of KindGroups: a number up to the first
    // output number is an input, one up to the first marker number an output, any other a
    // marker. nullopt when its group does not hold it.
    std::optional<bool> State(uint16_t number) const;

    bool operator==(const TIoData&) const = default;
};

}  // namespace ryvorn
