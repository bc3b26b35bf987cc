// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ryvorn {

// The controller's label texts: fixed-length texts that programs and printouts name by number.
struct TLabelData {
    // A chunk is at most this many characters of labels, so a label is at most as long.
    static constexpr uint16_t MaxChunkChars = 244;

    uint16_t LabelLength = 0;  // characters per label, from Info
    uint16_t LabelCount = 0;   // from Info
    uint16_t First = 0;        // the range of the next read or write
    uint16_t Number = 0;
    std::vector<std::string> Labels;

    // Labels per chunk; 0 when the label length does not allow a transfer.
    uint16_t LabelsPerChunk() const;
    bool operator==(const TLabelData&) const = default;
};

inline uint16_t TLabelData::LabelsPerChunk() const {
    if (LabelLength == 0 || LabelLength > MaxChunkChars) return 0;
    return static_cast<uint16_t>(MaxChunkChars / LabelLength);
}

}  // namespace ryvorn
