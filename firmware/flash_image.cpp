// SPDX-License-Identifier: MIT
#include "firmware/flash_image.h"

#include <span>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "link/bcd.h"

namespace ryvorn {

namespace {

// The bytes of an image as the byte reader and writer take them.
std::span<const std::uint8_t> ImageBytes(std::string_view image) {
    return {reinterpret_cast<const std::uint8_t*>(image.data()), image.size()};
}

// The writable view aliases the string's own storage, so writes through it change the string; it
// stays valid only while the string is not resized.
std::span<std::uint8_t> ImageBytes(std::string& image) {
    return {reinterpret_cast<std::uint8_t*>(image.data()), image.size()};
}

}  // namespace

std::uint32_t FlashDateStamp(const TFlashDateTime& when) {
    return std::uint32_t{ToBcd(when.Day)} << 24 | std::uint32_t{ToBcd(when.Month)} << 16 |
           (0x2000u + ToBcd(when.Year % 100));
}

std::uint32_t FlashTimeStamp(const TFlashDateTime& when) {
    return std::uint32_t{ToBcd(when.Hour)} << 24 | std::uint32_t{ToBcd(when.Minute)} << 16 |
           std::uint32_t{ToBcd(when.Second)} << 8;
}

std::uint32_t ArmImageChecksum(std::string_view image, std::size_t headerAt, std::uint32_t date,
                               std::uint32_t time) {
    std::uint32_t sum = 0xAA551234;
    TByteReader words(ImageBytes(image));
    // Only whole four-byte words are summed, each at its offset taken before the read. A 1030-byte
    // image gives 257 words, and its last two bytes add nothing.
    for (std::size_t w = 0; w < image.size() / 4; ++w) {
        const std::size_t at = words.Position();
        const std::uint32_t word = words.U32LE();
        // The checksum word itself counts as zero: it is overwritten, and a boot loader
        // checking the image cannot know what the file held there.
        if (at == headerAt + HeaderChecksum)
            continue;
        else if (at == headerAt + HeaderSize)
            sum += static_cast<std::uint32_t>(image.size());
        else if (at == headerAt + HeaderDate)
            sum += date;
        else if (at == headerAt + HeaderTime)
            sum += time;
        else
            sum += word;
    }
    // The sum wraps modulo 2^32 as unsigned arithmetic before the final exclusive-or.
    return sum ^ 0xF0F0F0F0u;
}

void PatchArmHeader(std::string& block, std::size_t blockAt, std::size_t headerAt, std::uint32_t checksum,
                    std::uint32_t size, std::uint32_t date, std::uint32_t time) {
    const std::pair<std::size_t, std::uint32_t> fields[] = {
        {HeaderChecksum, checksum}, {HeaderSize, size}, {HeaderDate, date}, {HeaderTime, time}};
    for (const auto& [offset, value] : fields) {
        const std::size_t at = headerAt + offset;
        // A field is written only when all four of its bytes lie inside this block. With headerAt
        // 64, the block at 0 of 256 bytes takes the checksum at its offset 64, and the block at
        // 256 takes nothing.
        if (at >= blockAt && at + 4 <= blockAt + block.size())
            TByteWriter(ImageBytes(block).subspan(at - blockAt, 4)).U32LE(value);
    }
}

std::optional<TFlashSector> FindFlashSector(const TFlashInfo& layout, std::uint64_t address) {
    std::uint64_t start = layout.Start;
    for (std::uint32_t size : layout.Sectors) {
        // Sectors are taken as contiguous from layout.Start. With Start 0 and sizes 0x2000, 0x2000
        // and 0x8000, address 0x3000 yields start 0x2000 and size 0x2000. An address below Start
        // or past the last sector, or an empty list, yields nullopt.
        if (address >= start && address < start + size) return TFlashSector{start, size};
        start += size;
    }
    return std::nullopt;
}

}  // namespace ryvorn
