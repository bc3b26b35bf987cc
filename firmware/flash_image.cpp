// SPDX-License-Identifier: MIT
#include "firmware/flash_image.h"

#include "link/bcd.h"

namespace ryvorn {

namespace {

std::uint32_t WordLE(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

void PutWordLE(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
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
    const std::size_t words = image.size() / 4;
    for (std::size_t w = 0; w < words; ++w) {
        const std::size_t at = w * 4;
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
            sum += WordLE(image, at);
    }
    return sum ^ 0xF0F0F0F0u;
}

void PatchArmHeader(std::string& block, std::size_t blockAt, std::size_t headerAt, std::uint32_t checksum,
                    std::uint32_t size, std::uint32_t date, std::uint32_t time) {
    const std::pair<std::size_t, std::uint32_t> fields[] = {
        {HeaderChecksum, checksum}, {HeaderSize, size}, {HeaderDate, date}, {HeaderTime, time}};
    for (const auto& [offset, value] : fields) {
        const std::size_t at = headerAt + offset;
        if (at >= blockAt && at + 4 <= blockAt + block.size()) PutWordLE(block, at - blockAt, value);
    }
}

std::optional<TFlashSector> FindFlashSector(const TFlashInfo& layout, std::uint64_t address) {
    std::uint64_t start = layout.Start;
    for (std::uint32_t size : layout.Sectors) {
        if (address >= start && address < start + size) return TFlashSector{start, size};
        start += size;
    }
    return std::nullopt;
}

}  // namespace ryvorn
