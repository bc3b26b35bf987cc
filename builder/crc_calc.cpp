// SPDX-License-Identifier: MIT
#include "builder/crc_calc.h"

#include "base/byte_reader.h"

namespace ryvorn {

// Example: adding 6 bytes sums one word and keeps 2 in the tail. A following Add of 3 bytes first
// moves 2 of them into the tail, sums the completed word, and keeps the last byte as a new tail.
void TCrcCalc::Add(std::span<const uint8_t> bytes) {
    size_t i = 0;
    while (TailLength_ > 0 && TailLength_ < 4 && i < bytes.size()) Tail_[TailLength_++] = bytes[i++];
    if (TailLength_ == 4) {
        Sum_ += TByteReader(Tail_).U32LE();
        TailLength_ = 0;
    }
    TByteReader reader(bytes.subspan(i));
    while (reader.Remaining() >= 4) Sum_ += reader.U32LE();
    while (reader.Remaining() > 0) Tail_[TailLength_++] = reader.U8();
}

// One-shot checksum of a single buffer; a trailing one to three bytes does not count.
uint32_t TCrcCalc::Of(std::span<const uint8_t> bytes) {
    TCrcCalc crc;
    crc.Add(bytes);
    return crc.Value();
}

}  // namespace ryvorn
