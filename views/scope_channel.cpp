// SPDX-License-Identifier: MIT
#include "views/scope_channel.h"

#include <algorithm>

namespace ryvorn {

// Indexes the table by the enum's value, which relies on ScopeKinds listing the kinds in enum
// order.
const TScopeKindInfo& KindInfo(TScopeKind kind) { return ScopeKinds[static_cast<size_t>(kind)]; }

// NONE is skipped, so its text yields nullopt.
std::optional<TScopeKind> KindFromText(std::string_view text) {
    for (const auto& k : ScopeKinds) {
        if (k.Kind != TScopeKind::None && text == k.Text) return k.Kind;
    }
    return std::nullopt;
}

// For example, Output index 50 becomes 200.
int32_t ClampIndex(TScopeKind kind, int32_t index) {
    const auto& k = KindInfo(kind);
    return index >= k.First && index <= k.Last ? index : k.First;
}

// Output 205 encodes as 0x400 + (205 - 200 + 1) = 0x406; an index outside the range is first
// clamped to the kind's first.
uint16_t EncodeDescriptor(const TScopeSlot& slot) {
    if (slot.Kind == TScopeKind::None) return 0;
    const auto& k = KindInfo(slot.Kind);
    const int32_t index = ClampIndex(slot.Kind, slot.Index);
    return static_cast<uint16_t>(k.Code + (index - k.First + 1));
}

// Bits 12 to 15 are ignored. 0x406 decodes as Output 6 + 200 - 1 = 205, and 0x005 as Register 5
// because NONE is skipped; a low byte of 0 gives First - 1, which is clamped to First.
TScopeSlot DecodeDescriptor(uint16_t descriptor) {
    if (descriptor == 0) return {};
    const uint16_t code = descriptor & 0x0F00;
    for (const auto& k : ScopeKinds) {
        if (k.Kind == TScopeKind::None || k.Code != code) continue;
        return {k.Kind, ClampIndex(k.Kind, (descriptor & 0xFF) + k.First - 1)};
    }
    return {};
}

int32_t ConvertSample(TScopeKind kind, uint32_t raw) {
    switch (kind) {
        case TScopeKind::Indicator: {
            // The low 24 bits, sign-extended; the top byte is the indicator's flags and decimals.
            const int32_t value = static_cast<int32_t>((raw & 0xFFFFFF) ^ 0x800000) - 0x800000;
            return value / 10;
        }
        case TScopeKind::Input:
        case TScopeKind::Output:
        case TScopeKind::Merker: return raw != 0 ? 300 : 100;
        case TScopeKind::None: return 0;
        default: return static_cast<int32_t>(raw);
    }
}

std::string SlotDescription(const TScopeSlot& slot) {
    return std::string(KindInfo(slot.Kind).Text) + ": " + std::to_string(slot.Index);
}

// The first sample sets both extremes, so Min_ and Max_ of 0 never come from an empty buffer.
bool TScopeBuffer::Append(int32_t time, int32_t value) {
    if (Samples_.size() >= MaxSamples) return false;
    if (Samples_.empty()) {
        Min_ = Max_ = value;
    } else {
        Min_ = std::min(Min_, value);
        Max_ = std::max(Max_, value);
    }
    Samples_.push_back({time, value});
    return true;
}

void TScopeBuffer::Clear() {
    Samples_.clear();
    Min_ = Max_ = 0;
    Cursor_ = 0;
}

// A binary search that relies on the samples being appended in time order.
size_t TScopeBuffer::IndexAtOrAfter(int64_t time) const {
    const auto it = std::lower_bound(Samples_.begin(), Samples_.end(), time,
                                     [](const TSample& s, int64_t t) { return s.Time < t; });
    return static_cast<size_t>(it - Samples_.begin());
}

bool TScopeBuffer::First() {
    Cursor_ = 0;
    return !Samples_.empty();
}

bool TScopeBuffer::Last() {
    if (Samples_.empty()) return false;
    Cursor_ = Samples_.size() - 1;
    return true;
}

bool TScopeBuffer::Next() {
    // This check also covers an empty buffer, where 0 + 1 >= 0.
    if (Cursor_ + 1 >= Samples_.size()) return false;
    ++Cursor_;
    return true;
}

bool TScopeBuffer::Previous() {
    if (Cursor_ == 0) return false;
    --Cursor_;
    return true;
}

void TScopeChannel::Append(int32_t time, int32_t value) {
    // FirstSampleTime is set only by a sample the buffer accepted.
    if (Buffer.Append(time, value) && FirstSampleTime < 0) FirstSampleTime = time;
}

}  // namespace ryvorn
