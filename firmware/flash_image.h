// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/basic_commands.h"

namespace ryvorn {

// The calendar moment the stamps of an ARM image are made from.
struct TFlashDateTime {
    int Year = 2000;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// BCD day in bits 24..31, BCD month in 16..23, 0x2000 + the BCD year of the century in
// 0..15: 9 December 2026 is 0x09122026.
std::uint32_t FlashDateStamp(const TFlashDateTime& when);
// BCD hour, minute and second in bits 24..31, 16..23 and 8..15: 13:45:30 is 0x13453000.
std::uint32_t FlashTimeStamp(const TFlashDateTime& when);

// Where the header an ARM boot loader checks lives in an image, and what it holds: the
// checksum, the image size, the date and the time, little-endian, at these offsets from
// its start. ARM7 images keep it at byte 64, Cortex-M3 images in their third block (512).
inline constexpr std::size_t Arm7HeaderAt = 64;
inline constexpr std::size_t CortexHeaderAt = 512;
inline constexpr std::size_t HeaderChecksum = 0;
inline constexpr std::size_t HeaderSize = 4;
inline constexpr std::size_t HeaderDate = 28;
inline constexpr std::size_t HeaderTime = 32;
inline constexpr std::size_t HeaderLength = 36;

// The checksum of an ARM image: 0xAA551234 plus every whole little-endian word of the
// image (in 256-byte blocks, so a last block's odd bytes add nothing) with the size, date
// and time words of its header replaced, exclusive-or 0xF0F0F0F0. The image must hold the
// whole header.
std::uint32_t ArmImageChecksum(std::string_view image, std::size_t headerAt, std::uint32_t date,
                               std::uint32_t time);

// Stores checksum, size, date and time into the header bytes of a block that starts at
// file offset blockAt, where they fall inside it.
void PatchArmHeader(std::string& block, std::size_t blockAt, std::size_t headerAt, std::uint32_t checksum,
                    std::uint32_t size, std::uint32_t date, std::uint32_t time);

// The H8 image checksum: a 16-bit sum of every byte, starting at 0xFE02.
inline constexpr std::uint16_t H8ChecksumStart = 0xFE02;

// The sector of a layout that holds an address: its start and size; nullopt when the
// address lies outside the listed sectors.
struct TFlashSector {
    std::uint64_t Start = 0;
    std::uint32_t Size = 0;
};
std::optional<TFlashSector> FindFlashSector(const TFlashInfo& layout, std::uint64_t address);

}  // namespace ryvorn
