// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "device/basic_commands.h"
#include "firmware/flash_image.h"

namespace ryvorn {

struct TFlashImage;

// No controller's flash comes near this: a larger file is the wrong file.
inline constexpr std::uint64_t MaxFlashImageSize = 64ull << 20;

// The block size of an image's writer: 200 bytes for H8, 256 for ARM7 and Cortex-M3.
std::size_t FlashBlockSize(int processor);
// The bytes the writer puts behind the image: the H8 checksum's two, when it is asked for.
std::size_t FlashTailSize(int processor, bool checksum);

// Reads an image's file for a run and checks what can be checked without a controller:
// a regular file, not empty, not larger than any flash, long enough for the header its
// checksum patches, within the 32-bit address space from its offset, for a known processor.
// Returns the bytes, or throws std::runtime_error naming the file and the reason.
std::shared_ptr<const std::string> LoadFlashImage(const TFlashImage& image);

// Where the sectors an image's writer erases, in the order it erases them: a sector when a
// write's last byte lies within `reach` bytes of the sector's start. Empty when no erase
// is due; nullopt when the last byte lies outside the layout.
std::optional<std::optional<TFlashSector>> SectorToErase(const TFlashInfo& layout, std::uint64_t at,
                                                         std::size_t length, std::size_t reach);

// Whether every sector the bytes at .. at + length - 1 touch was erased in this run (the
// set holds the erased sectors' starts). False also for bytes outside the layout.
bool LandsOnErasedFlash(const TFlashInfo& layout, std::uint64_t at, std::size_t length,
                        const std::set<std::uint64_t>& erased);

// The writer's work on an image, done without a controller: every block erased before it is
// written, in this layout, after the sectors already erased in the run (updated as the
// writer would). Empty when it can be written; otherwise why not: the image does not fit
// the flash, or it starts inside a sector nothing of the run erases (its other bytes
// would be written over flash that was never erased).
std::string CheckFlashPlacement(const TFlashInfo& layout, std::uint32_t offset, std::size_t size,
                                std::size_t blockSize, std::size_t tail, std::set<std::uint64_t>& erased);

}  // namespace ryvorn
