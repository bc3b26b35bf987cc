// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

namespace ryvorn {

// The checksum of a display resource body as the display checks it: the sum of the
// little-endian 32-bit words from a fixed start value, one to three bytes at the end left
// out, and a final XOR.
class TCrcCalc {
  public:
    static constexpr uint32_t StartValue = 0xAA551234;
    static constexpr uint32_t FinalXor = 0xF0F0F0F0;

    // Adds bytes; a tail of one to three bytes is kept until more bytes complete its word.
    void Add(std::span<const uint8_t> bytes);
    // The checksum of everything added so far (an unfinished tail does not count).
    uint32_t Value() const { return Sum_ ^ FinalXor; }

    static uint32_t Of(std::span<const uint8_t> bytes);

  private:
    uint32_t Sum_ = StartValue;
    uint8_t Tail_[4] = {};
    unsigned TailLength_ = 0;
};

}  // namespace ryvorn
