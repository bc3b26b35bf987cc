// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ryvorn {

// A display resource that cannot be read or written; the message is the one shown to the user.
class EKDResException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A record that does not carry the id its place in the file calls for.
class EKDResWrongIdException : public EKDResException {
  public:
    EKDResWrongIdException(int expected, int read);
};

// The stream every resource file goes through: the whole file in memory with a position.
// Numbers are little-endian. Reads go through the bounds-checked byte reader and throw
// EKDResException when the file ends before the record does; writes overwrite in place
// and grow the file at its end.
class TKestDisplayResFileStream {
  public:
    TKestDisplayResFileStream() = default;
    explicit TKestDisplayResFileStream(std::vector<uint8_t> bytes) : Data_(std::move(bytes)) {}

    size_t Position() const { return Position_; }
    size_t Size() const { return Data_.size(); }
    // Seeking beyond the end is allowed for writing; a read there fails.
    void Seek(size_t position) { Position_ = position; }
    const std::vector<uint8_t>& Bytes() const { return Data_; }
    std::vector<uint8_t> TakeBytes() { return std::move(Data_); }

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    // An item's data: charged to what the file loads (below).
    std::vector<uint8_t> ReadBytes(size_t count);

    // What a file's items load, summed. Items are found through directories of offsets, and
    // nothing in the format stops many entries from naming one place: a file of a few
    // kilobytes could then load its largest item thousands of times over. A sound file
    // loads each item once, so the sum stays near the file's size; beyond LoadLimit the
    // file is refused as damaged (EKDResException).
    void ChargeLoad(size_t bytes);
    size_t LoadedBytes() const { return Loaded_; }
    size_t LoadLimit() const { return 8 * Data_.size() + 64 * 1024; }
    uint8_t PeekU8(size_t position) const;

    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteBytes(std::span<const uint8_t> bytes);

  private:
    std::span<const uint8_t> Take(size_t count);

    std::vector<uint8_t> Data_;
    size_t Position_ = 0;
    size_t Loaded_ = 0;
};

}  // namespace ryvorn
