// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ryvorn {

// The acquisition settings the controller keeps: the interval in ms (0: its maximum
// speed), hold, pre-trigger, the trigger channel (0-based) and the two trigger levels.
struct TScopeSettings {
    uint16_t Interval = 0;
    uint16_t Hold = 0;
    uint16_t PreTrigger = 0;
    uint16_t TriggerChannel = 0;
    int32_t Higher = 0;  // the trigger fires above this level
    int32_t Lower = 0;   // and below this one

    bool operator==(const TScopeSettings&) const = default;
};

inline constexpr size_t ScopeSlotCount = 10;
using TScopeDescriptors = std::array<uint16_t, ScopeSlotCount>;

// The control pair: the first word is always 0xFFFF; the second starts or stops.
struct TScopeControl {
    uint16_t First = 0xFFFF;
    uint16_t Word = 0;
};

// Control words and the status word's bits.
inline constexpr uint16_t ScopeStart = 0x2000;
inline constexpr uint16_t ScopeStartTriggered = 0x1000;
inline constexpr uint16_t ScopeStartFree = 0x8000;
inline constexpr uint16_t ScopeStop = 0;
inline constexpr uint16_t ScopeStatusRunning = 0x2000;
inline constexpr uint16_t ScopeStatusArmed = 0x4000;

// Where the buffer reading stands: the position and count the next read asks for, the
// status word and further word of the last reply, and the records it carried.
struct TScopeBufferState {
    uint16_t Position = 0;
    uint16_t Count = 0;
    uint16_t StatusWord = 0;
    uint16_t Extra = 0;
    std::vector<uint8_t> Data;
};

// The controller's description of its sampling buffer.
struct TScopeInfo {
    uint16_t Status = 0;
    uint16_t First = 0;
    uint16_t Avail = 0;
    uint16_t SampleSize = 0;  // bytes per sample record
    uint32_t BufferSize = 0;
    uint32_t SampleCount = 0;
    uint32_t SampPerSec = 0;  // only in the long form of the reply
};

struct TScopeData {
    bool Available = false;
    TScopeSettings Settings;
    TScopeDescriptors Channels{};
    TScopeControl Control;
    TScopeBufferState Buffer;
    TScopeInfo Info;
};

}  // namespace ryvorn
