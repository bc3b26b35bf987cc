// SPDX-License-Identifier: MIT
#include "firmware/flash_plan.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "base/atomic_file.h"
#include "base/hex_text.h"
#include "firmware/flash_prog.h"

namespace ryvorn {

namespace fs = std::filesystem;

namespace {

// An ARM7 image (1) needs 100 bytes and a Cortex-M3 image (2) needs 548. Any other processor has
// no header to patch, so 0.
std::size_t HeaderEnd(int processor) {
    return processor == 1 ? Arm7HeaderAt + HeaderLength : processor == 2 ? CortexHeaderAt + HeaderLength : 0;
}

[[noreturn]] void Refuse(const TFlashImage& image, const std::string& reason) {
    throw std::runtime_error("Image " + image.File + " " + reason);
}

// The file must be one, and of a size worth reading, before a byte of it is read: a folder or
// a device reports no size, or an absurd one.
std::uint64_t RegularFileSize(const TFlashImage& image) {
    std::error_code error;
    const fs::file_status status = fs::status(image.File, error);
    if (error || !fs::exists(status)) Refuse(image, "does not exist");
    if (fs::is_directory(status)) Refuse(image, "is a folder, not a file");
    if (!fs::is_regular_file(status)) Refuse(image, "is not a regular file");
    const std::uint64_t size = fs::file_size(image.File, error);
    if (error) Refuse(image, "cannot be read: " + error.message());
    return size;
}

}  // namespace

std::size_t FlashBlockSize(int processor) { return processor == 1 || processor == 2 ? 256 : 200; }

std::size_t FlashTailSize(int processor, bool checksum) { return processor == 0 && checksum ? 2 : 0; }

std::shared_ptr<const std::string> LoadFlashImage(const TFlashImage& image) {
    if (image.Processor < 0 || image.Processor > 2)
        Refuse(image, "has no processor (H8, ARM7 or CORTEX-M3) to be written for");
    // The size is checked before any byte is read, so an empty or oversized file is refused
    // without loading it.
    const std::uint64_t size = RegularFileSize(image);
    if (size == 0) Refuse(image, "is empty");
    if (size > MaxFlashImageSize)
        Refuse(image, "holds " + std::to_string(size) + " bytes, more than any controller's flash");
    auto bytes = std::make_shared<std::string>(ReadWholeFile(image.File));
    // The file may have changed between the two looks: its bytes are what count.
    if (bytes->empty() || bytes->size() > MaxFlashImageSize) Refuse(image, "changed while it was read");
    if (image.Checksum && bytes->size() < HeaderEnd(image.Processor))
        Refuse(image, "holds " + std::to_string(bytes->size()) + " bytes, too few for the checksum header (" +
                          std::to_string(HeaderEnd(image.Processor)) + " bytes) of its processor");
    // The end is taken in 64 bits so that offset plus size cannot wrap. Offset $FFFFFF00 with 256
    // bytes ends exactly at 2^32 and passes, but an H8 image there with its two checksum bytes
    // ends past it and is refused.
    const std::uint64_t end =
        std::uint64_t{image.Offset} + bytes->size() + FlashTailSize(image.Processor, image.Checksum);
    if (end > 0x100000000ull)
        Refuse(image, "at $" + HexDigits(image.Offset, 8) + " runs past the end of the address space");
    return bytes;
}

std::optional<std::optional<TFlashSector>> SectorToErase(const TFlashInfo& layout, std::uint64_t at,
                                                         std::size_t length, std::size_t reach) {
    // Take a sector at $4000 and a reach of 256. A block at $3F80 of 256 bytes ends at $407F, $7F
    // past the start, so that sector is erased. A block at $4100 ends $1FF past it and erases
    // nothing.
    const std::uint64_t last = at + length - 1;
    const auto sector = FindFlashSector(layout, last);
    if (!sector) return std::nullopt;
    if (last - sector->Start >= reach) return std::optional<TFlashSector>{};
    return std::optional<TFlashSector>{sector};
}

bool LandsOnErasedFlash(const TFlashInfo& layout, std::uint64_t at, std::size_t length,
                        const std::set<std::uint64_t>& erased) {
    const std::uint64_t end = at + length;
    // Steps a whole sector at a time from the sector holding each address; a length of 0 touches
    // nothing and gives true.
    for (std::uint64_t address = at; address < end;) {
        const auto sector = FindFlashSector(layout, address);
        if (!sector || !erased.count(sector->Start)) return false;
        address = sector->Start + sector->Size;
    }
    return true;
}

std::string CheckFlashPlacement(const TFlashInfo& layout, std::uint32_t offset, std::size_t size,
                                std::size_t blockSize, std::size_t tail, std::set<std::uint64_t>& erased) {
    const auto place = [&] {
        return "at $" + HexDigits(offset, 8) + " (" + std::to_string(size) + " bytes)";
    };
    const std::uint64_t end = std::uint64_t{offset} + size + tail;
    const auto first = FindFlashSector(layout, offset);
    const auto last = FindFlashSector(layout, end - 1);
    // Sectors are contiguous, so when the first and last bytes both lie inside the layout, every
    // byte between them does too.
    if (!first || !last) {
        std::uint64_t flashEnd = layout.Start;
        for (std::uint32_t s : layout.Sectors) flashEnd += s;
        return place() + " does not fit the controller's flash ($" + HexDigits(layout.Start, 8) + " to $" +
               HexDigits(flashEnd - 1, 8) + ")";
    }
    // Mirrors the writer's erase step without a controller: the sector the writer would erase is
    // recorded before the bytes are held against the erased set.
    const auto step = [&](std::uint64_t at, std::size_t length, std::size_t reach) {
        const auto erase = SectorToErase(layout, at, length, reach);
        if (erase && *erase) erased.insert((*erase)->Start);
        return LandsOnErasedFlash(layout, at, length, erased);
    };
    // Blocks follow the writer's order from offset; the last one is shorter when size is not a
    // multiple of blockSize.
    for (std::uint64_t at = offset; at < std::uint64_t{offset} + size; at += blockSize) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, offset + size - at));
        if (step(at, n, blockSize)) continue;
        const auto sector = FindFlashSector(layout, at);
        const std::string range =
            "$" + HexDigits(sector->Start, 8) + " to $" + HexDigits(sector->Start + sector->Size - 1, 8);
        if (at != offset) return place() + " reaches the sector " + range + " without erasing it";
        // Take an image at $4100 in the sector $4000 with 256-byte blocks. Its first block ends
        // $1FF past the sector's start, so nothing erases that sector unless an earlier image did.
        return place() + " starts inside the sector " + range +
               " that nothing before it erases: its bytes would go over flash that was never erased "
               "(an image must start at a sector's start or follow one of the run in that sector)";
    }
    // A reach equal to the tail's length erases a sector only when the tail begins it. When a
    // sector starts at $8000, an H8 image ending at $7FFF puts its two bytes there and erases it.
    if (tail > 0 && !step(std::uint64_t{offset} + size, tail, tail))
        return place() + ": its checksum bytes would go over flash that was never erased";
    return {};
}

}  // namespace ryvorn
