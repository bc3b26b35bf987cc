// SPDX-License-Identifier: MIT
#include "builder/res_stream.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace ryvorn {

namespace {

// Reads fixed-size little-endian fields and raw byte runs from the current position through a
// bounds-checked byte reader, and throws EKDResException when the file ends too soon. Writes
// overwrite from the position and grow the buffer when they run past its end. Only ReadBytes is
// charged to the load total, so the fields read by ReadU8, ReadU16 and ReadU32 never count toward
// LoadLimit.
std::string WrongIdText(int expected, int read) {
    return "Error in resource file, expect Id " + std::to_string(expected) + ", read Id " +
           std::to_string(read);
}

}  // namespace

EKDResWrongIdException::EKDResWrongIdException(int expected, int read)
    : EKDResException(WrongIdText(expected, read)) {}

std::span<const uint8_t> TKestDisplayResFileStream::Take(size_t count) {
    TByteReader reader(Data_);
    reader.Seek(Position_);
    const auto bytes = reader.Bytes(count);
    if (!reader.Ok())
        throw EKDResException("Error in resource file, " + std::to_string(count) + " byte(s) at offset " +
                              std::to_string(Position_) + " lie beyond its end (" +
                              std::to_string(Data_.size()) + " bytes)");
    // The position moves only after a successful read, so a failed read leaves it where it was.
    Position_ += count;
    // The span points into Data_, so it stays valid only until the buffer is resized or taken.
    return bytes;
}

uint8_t TKestDisplayResFileStream::ReadU8() { return TByteReader(Take(1)).U8(); }
uint16_t TKestDisplayResFileStream::ReadU16() { return TByteReader(Take(2)).U16LE(); }
uint32_t TKestDisplayResFileStream::ReadU32() { return TByteReader(Take(4)).U32LE(); }

std::vector<uint8_t> TKestDisplayResFileStream::ReadBytes(size_t count) {
    const auto bytes = Take(count);
    ChargeLoad(count);
    return {bytes.begin(), bytes.end()};
}

void TKestDisplayResFileStream::ChargeLoad(size_t bytes) {
    Loaded_ += bytes;
    // For a 10,000-byte file the limit is 80,000 + 65,536 = 145,536 bytes; the charge is added
    // first, so the throwing call is the one that crosses the limit.
    if (Loaded_ > LoadLimit())
        throw EKDResException("Error in resource file, its items would load more than " +
                              std::to_string(LoadLimit()) + " bytes from a file of " +
                              std::to_string(Data_.size()) + " bytes (items listed more than once)");
}

uint8_t TKestDisplayResFileStream::PeekU8(size_t position) const {
    if (position >= Data_.size())
        throw EKDResException("Error in resource file, offset " + std::to_string(position) +
                              " lies beyond its end (" + std::to_string(Data_.size()) + " bytes)");
    return Data_[position];
}

void TKestDisplayResFileStream::WriteBytes(std::span<const uint8_t> bytes) {
    // Writing past the end after a Seek zero-fills the gap: at size 10 and position 12, writing
    // two bytes makes the file 14 bytes long with bytes 10 and 11 zero.
    if (Data_.size() < Position_ + bytes.size()) Data_.resize(Position_ + bytes.size());
    std::copy(bytes.begin(), bytes.end(), Data_.begin() + static_cast<std::ptrdiff_t>(Position_));
    Position_ += bytes.size();
}

void TKestDisplayResFileStream::WriteU8(uint8_t value) { WriteBytes(std::span<const uint8_t>(&value, 1)); }

void TKestDisplayResFileStream::WriteU16(uint16_t value) {
    std::vector<uint8_t> bytes;
    TByteWriter(bytes).U16LE(value);
    WriteBytes(bytes);
}

void TKestDisplayResFileStream::WriteU32(uint32_t value) {
    std::vector<uint8_t> bytes;
    TByteWriter(bytes).U32LE(value);
    WriteBytes(bytes);
}

}  // namespace ryvorn
