// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ryvorn {

// What a scope slot samples: the kinds in the order of the slot's kind list.
enum class TScopeKind : uint8_t { None, Register, ExtRegister, Indicator, Input, Output, Merker };

struct TScopeKindInfo {
    TScopeKind Kind;
    const char* Text;  // "EXT REGISTER"
    uint16_t Code;     // bits 8 to 11 of the descriptor
    int32_t First;     // the index range
    int32_t Last;
};

inline constexpr std::array<TScopeKindInfo, 7> ScopeKinds{{
    {TScopeKind::None, "NONE", 0x000, 0, 0},
    {TScopeKind::Register, "REGISTER", 0x000, 1, 10},
    {TScopeKind::ExtRegister, "EXT REGISTER", 0x100, 1, 250},
    {TScopeKind::Indicator, "INDICATOR", 0x200, 1, 100},
    {TScopeKind::Input, "INPUT", 0x300, 0, 199},
    {TScopeKind::Output, "OUTPUT", 0x400, 200, 399},
    {TScopeKind::Merker, "MERKER", 0x500, 400, 600},
}};

const TScopeKindInfo& KindInfo(TScopeKind kind);
// The kind whose text this is, exactly ("REGISTER" to "MERKER"); nullopt otherwise.
std::optional<TScopeKind> KindFromText(std::string_view text);

// One slot's set-up: its kind and index.
struct TScopeSlot {
    TScopeKind Kind = TScopeKind::None;
    int32_t Index = 0;
    bool operator==(const TScopeSlot&) const = default;
};

// The index a kind change keeps: the current one inside the kind's range, else its first.
int32_t ClampIndex(TScopeKind kind, int32_t index);
// 0 for NONE; else the kind's code plus the index's place in its range from 1.
uint16_t EncodeDescriptor(const TScopeSlot& slot);
// 0 is NONE; bits 8 to 11 name the kind (0 REGISTER) and a code that names none is NONE
// too; the index is the low byte's place in the kind's range, clamped to it.
TScopeSlot DecodeDescriptor(uint16_t descriptor);
// A received 32-bit sample as its kind shows it: registers as they are, an indicator's
// low 24 bits sign-extended and divided by 10 (its top byte carries flags and decimals),
// an input, output or marker 300 when on and 100 when off.
int32_t ConvertSample(TScopeKind kind, uint32_t raw);
// "%s: %s" of the kind's text and the index ("REGISTER: 5").
std::string SlotDescription(const TScopeSlot& slot);

// Colours as 0x00BBGGRR values.
namespace scope_colour {
constexpr uint32_t Black = 0x000000, Red = 0x0000FF, Blue = 0xFF0000, Fuchsia = 0xFF00FF, Green = 0x008000,
                   Lime = 0x00FF00, Aqua = 0xFFFF00, Yellow = 0x00FFFF, Silver = 0xC0C0C0, Purple = 0x800080,
                   White = 0xFFFFFF, Olive = 0x008080;
}
// The colour of slots 1 to 10.
inline constexpr std::array<uint32_t, 10> SlotColours{
    scope_colour::Red,    scope_colour::Blue, scope_colour::Fuchsia, scope_colour::Green,
    scope_colour::Lime,   scope_colour::Aqua, scope_colour::Yellow,  scope_colour::Silver,
    scope_colour::Purple, scope_colour::White};

// The samples of one channel: (time, value) pairs appended in order, at most MaxSamples
// (more are dropped), the smallest and largest value kept, and a read cursor.
class TScopeBuffer {
  public:
    static constexpr size_t MaxSamples = 100000;
    struct TSample {
        int32_t Time = 0;
        int32_t Value = 0;
        bool operator==(const TSample&) const = default;
    };

    // False when the buffer is full (the sample is dropped).
    bool Append(int32_t time, int32_t value);
    void Clear();
    size_t Count() const { return Samples_.size(); }
    bool Empty() const { return Samples_.empty(); }
    int32_t Minimum() const { return Min_; }
    int32_t Maximum() const { return Max_; }
    const std::vector<TSample>& Samples() const { return Samples_; }
    const TSample& operator[](size_t i) const { return Samples_[i]; }
    // The first sample at or after time; Count() when none.
    size_t IndexAtOrAfter(int64_t time) const;

    // The read cursor: false when it leaves the samples.
    void Rewind() { Cursor_ = 0; }
    bool First();
    bool Last();
    bool Next();
    bool Previous();
    size_t Cursor() const { return Cursor_; }
    size_t SaveCursor() const { return Cursor_; }
    void RestoreCursor(size_t position) { Cursor_ = position; }

  private:
    std::vector<TSample> Samples_;
    int32_t Min_ = 0;
    int32_t Max_ = 0;
    size_t Cursor_ = 0;
};

struct TScopeChannel {
    TScopeBuffer Buffer;
    std::string Description;
    uint32_t Color = scope_colour::Yellow;
    int32_t FirstSampleTime = -1;  // -1 until the first sample arrives

    void Append(int32_t time, int32_t value);
};

// The displayed channels and the active one.
struct TScopeChannels {
    std::vector<TScopeChannel> Items;
    size_t Active = 0;

    size_t Count() const { return Items.size(); }
    void Clear() {
        Items.clear();
        Active = 0;
    }
};

}  // namespace ryvorn
