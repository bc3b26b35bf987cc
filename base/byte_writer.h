// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ryvorn {

// Writes numbers and texts with the byte order named at every write: controller payloads
// are big-endian, files little-endian. It appends either to a growing vector or into a
// fixed room (a request payload has a hard size).
//
// In a fixed room a write that does not fit writes nothing and marks the writer
// overflowed; the mark is sticky, so a record is never sent or saved with a hole in it
// and the caller checks Overflowed() once at the end. The writer never throws.
class TByteWriter {
  public:
    // Appends to out, which grows as needed.
    explicit TByteWriter(std::vector<uint8_t>& out) : Out_(&out) {}
    // Writes into room from length on (the bytes before it are kept). A vector given as it
    // is takes the constructor above and grows; std::span(vector) makes it a fixed room.
    explicit TByteWriter(std::span<uint8_t> room, size_t length = 0)
        : Room_(room), Length_(std::min(length, room.size())) {}

    bool Overflowed() const { return Overflow_; }
    // The bytes written into the room so far (with the ones that were there), or the
    // size of the vector.
    size_t Length() const { return Out_ ? Out_->size() : Length_; }

    void Bytes(std::span<const uint8_t> bytes) {
        if (Overflow_) return;
        if (Out_) {
            Out_->insert(Out_->end(), bytes.begin(), bytes.end());
            return;
        }
        if (bytes.size() > Room_.size() - Length_) {
            Overflow_ = true;
            return;
        }
        std::copy(bytes.begin(), bytes.end(), Room_.begin() + static_cast<std::ptrdiff_t>(Length_));
        Length_ += bytes.size();
    }

    void U8(uint8_t value) { Bytes(std::span<const uint8_t>(&value, 1)); }
    void S8(int8_t value) { U8(static_cast<uint8_t>(value)); }

    void U16BE(uint16_t value) { Number(value, 2, true); }
    void U16LE(uint16_t value) { Number(value, 2, false); }
    void S16BE(int16_t value) { U16BE(static_cast<uint16_t>(value)); }
    void S16LE(int16_t value) { U16LE(static_cast<uint16_t>(value)); }

    // The low 24 bits of the value (a signed value in two's complement).
    void U24BE(uint32_t value) { Number(value, 3, true); }
    void U24LE(uint32_t value) { Number(value, 3, false); }
    void S24BE(int32_t value) { U24BE(static_cast<uint32_t>(value)); }
    void S24LE(int32_t value) { U24LE(static_cast<uint32_t>(value)); }

    void U32BE(uint32_t value) { Number(value, 4, true); }
    void U32LE(uint32_t value) { Number(value, 4, false); }
    void S32BE(int32_t value) { U32BE(static_cast<uint32_t>(value)); }
    void S32LE(int32_t value) { U32LE(static_cast<uint32_t>(value)); }

    // A field of exactly size bytes: the text cut to it, or padded with zeros.
    void FixedString(std::string_view text, size_t size) {
        std::vector<uint8_t> field(size, 0);
        std::copy_n(text.begin(), std::min(text.size(), size), field.begin());
        Bytes(field);
    }

    // The text and its terminating zero.
    void ZString(std::string_view text) {
        std::vector<uint8_t> field(text.begin(), text.end());
        field.push_back(0);
        Bytes(field);
    }

  private:
    // The low count (1..4) bytes of value.
    void Number(uint32_t value, size_t count, bool bigEndian) {
        std::array<uint8_t, 4> bytes{};
        for (size_t i = 0; i < count; ++i) {
            const auto byte = static_cast<uint8_t>(value >> (8 * i));
            bytes[bigEndian ? count - 1 - i : i] = byte;
        }
        Bytes(std::span<const uint8_t>(bytes.data(), count));
    }

    std::vector<uint8_t>* Out_ = nullptr;
    std::span<uint8_t> Room_;
    size_t Length_ = 0;
    bool Overflow_ = false;
};

}  // namespace ryvorn
