// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ryvorn {

// Reads numbers and texts from bytes that arrived (a reply, a file), with the byte order
// named at every read: controller payloads are big-endian, files little-endian.
//
// Nothing is ever read past the bytes given. A read that does not fit returns 0 (or an
// empty text or span), leaves the position where it was and marks the reader failed; the
// failure is sticky, so every later read returns 0 as well and a parser can read a whole
// record and check Ok() once. The reader never throws: a file format that wants an
// exception checks Ok() and throws its own.
class TByteReader {
  public:
    TByteReader() = default;
    explicit TByteReader(std::span<const uint8_t> data) : Data_(data) {}

    bool Ok() const { return !Failed_; }
    size_t Position() const { return Position_; }
    size_t Size() const { return Data_.size(); }
    size_t Remaining() const { return Data_.size() - Position_; }

    // Moves to an absolute position; a position beyond the end fails.
    void Seek(size_t position) {
        if (position > Data_.size()) {
            Failed_ = true;
            return;
        }
        Position_ = position;
    }
    void Skip(size_t count) { (void)Take(count); }
    // The next count bytes, as a view into the data.
    std::span<const uint8_t> Bytes(size_t count) { return Take(count); }

    uint8_t U8() { return static_cast<uint8_t>(Unsigned(1, true)); }
    int8_t S8() { return static_cast<int8_t>(U8()); }

    uint16_t U16BE() { return static_cast<uint16_t>(Unsigned(2, true)); }
    uint16_t U16LE() { return static_cast<uint16_t>(Unsigned(2, false)); }
    int16_t S16BE() { return static_cast<int16_t>(U16BE()); }
    int16_t S16LE() { return static_cast<int16_t>(U16LE()); }

    uint32_t U24BE() { return Unsigned(3, true); }
    uint32_t U24LE() { return Unsigned(3, false); }
    // Sign-extended from bit 23.
    int32_t S24BE() { return SignExtend24(U24BE()); }
    int32_t S24LE() { return SignExtend24(U24LE()); }

    uint32_t U32BE() { return Unsigned(4, true); }
    uint32_t U32LE() { return Unsigned(4, false); }
    int32_t S32BE() { return static_cast<int32_t>(U32BE()); }
    int32_t S32LE() { return static_cast<int32_t>(U32LE()); }

    // A field of exactly size bytes holding a text up to its first zero (or the whole
    // field when it has none).
    std::string FixedString(size_t size) {
        const auto field = Take(size);
        std::string text;
        for (uint8_t b : field) {
            if (b == 0) break;
            text.push_back(static_cast<char>(b));
        }
        return text;
    }

    // A text up to its terminating zero, which is consumed. A text that runs to the end of
    // the data ends there (a reply may end its last text without the zero); only reading
    // with nothing left fails.
    std::string ZString() {
        if (Failed_ || Remaining() == 0) {
            Failed_ = true;
            return {};
        }
        std::string text;
        while (Position_ < Data_.size() && Data_[Position_] != 0)
            text.push_back(static_cast<char>(Data_[Position_++]));
        if (Position_ < Data_.size()) ++Position_;
        return text;
    }

  private:
    // The next count bytes, or an empty span (and the failure) when they are not all there.
    std::span<const uint8_t> Take(size_t count) {
        if (Failed_ || count > Remaining()) {
            Failed_ = true;
            return {};
        }
        const auto bytes = Data_.subspan(Position_, count);
        Position_ += count;
        return bytes;
    }

    // count (1..4) bytes as an unsigned number; 0 when they are not there.
    uint32_t Unsigned(size_t count, bool bigEndian) {
        const auto bytes = Take(count);
        uint32_t value = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            value = value << 8 | bytes[bigEndian ? i : bytes.size() - 1 - i];
        return value;
    }

    static int32_t SignExtend24(uint32_t value) {
        constexpr uint32_t sign = 0x800000;
        return static_cast<int32_t>((value ^ sign) - sign);
    }

    std::span<const uint8_t> Data_;
    size_t Position_ = 0;
    bool Failed_ = false;
};

}  // namespace ryvorn
