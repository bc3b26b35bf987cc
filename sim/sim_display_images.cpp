// SPDX-License-Identifier: MIT
#include "sim/sim_display_images.h"

#include <algorithm>
#include <cstdio>

#include "base/atomic_file.h"
#include "sim/sim_flash_loader.h"

namespace ryvorn::sim {

namespace {

constexpr uint8_t Ack = 'U';
// The file header is four little-endian words: the total length, the checksum and two zero words.
constexpr size_t HeaderSize = 16;

// The checksum of a compiled file's body, as the display computes it.
uint32_t BodyChecksum(std::span<const uint8_t> image) {
    // Only whole little-endian words after the header are summed, and 1 to 3 trailing bytes are
    // ignored. Because the header is skipped, writing the checksum into bytes 4..7 does not change
    // the sum.
    uint32_t sum = 0xAA551234;
    if (image.size() > HeaderSize) {
        TByteReader reader(image.subspan(HeaderSize));
        while (reader.Remaining() >= 4) sum += reader.U32LE();
    }
    return sum ^ 0xF0F0F0F0;
}

// A compiled resource body with nothing in it but its five empty directories, and a
// 1-bit bitmap of 8 x 2 in bank 0 so that the two images differ.
Bytes CompiledResource(bool withBitmap) {
    // Offsets count from the body start: 4 bytes of preamble plus five offset words put the first
    // directory at 24. Each directory takes 8 bytes, or 12 for id 18 when it lists the bitmap,
    // which moves the later offsets by 4 and puts the items at 68 instead of 64.
    Bytes body;
    TByteWriter w(body);
    w.U8(16);
    w.U8(0);
    w.U16LE(5);
    const uint32_t bitmaps = withBitmap ? 1 : 0;
    const uint32_t offsets[5] = {24, 32, 40 + 4 * bitmaps, 48 + 4 * bitmaps, 56 + 4 * bitmaps};
    for (uint32_t o : offsets) w.U32LE(o);
    const uint32_t itemsAt = 64 + 4 * bitmaps;
    for (uint8_t id = 17; id <= 21; ++id) {
        w.U8(id);
        w.U8(0);
        w.U16LE(id == 18 ? static_cast<uint16_t>(bitmaps) : 0);
        if (id == 18 && withBitmap) w.U32LE(itemsAt);
        w.U32LE(0);
    }
    if (withBitmap) {
        w.U8(2);
        w.U8(1);
        w.U16LE(10);
        w.U16LE(8);
        w.U16LE(2);
        w.U8(0xF0);
        w.U8(0x0F);
    }
    Bytes file;
    TByteWriter h(file);
    // The first word is the file length: 64+16 = 80 bytes without the bitmap, and 78+16 = 94 with
    // it.
    h.U32LE(static_cast<uint32_t>(body.size() + HeaderSize));
    h.U32LE(0);
    h.U32LE(0);
    h.U32LE(0);
    h.Bytes(body);
    const uint32_t checksum = BodyChecksum(file);
    // The checksum is computed over the file while its checksum field is still zero, then stored
    // little-endian in bytes 4..7.
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(checksum >> (8 * i));
    return file;
}

// Eight uppercase hex digits plus the terminator fill the 9 bytes.
std::string Hex8(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

}  // namespace

// Image 0 gets the file with the bitmap. Image 1 gets the file without it, through Store, so it
// lands in the flash; Images[1] stays unused and images 2 and 3 start empty.
SimDisplayImages::SimDisplayImages(SimFlashLoader& flash) : Flash_(flash) {
    Images[0] = CompiledResource(true);
    Store(1, 0, CompiledResource(false));
}

// There is no range check; callers pass image < ImageCount.
std::span<const uint8_t> SimDisplayImages::Image(size_t image) const {
    return image == 1 ? Flash_.ResourceImage() : std::span<const uint8_t>(Images[image]);
}

// size-zero changes only what is reported; the bytes stay. It also makes block reads see a size of
// 0.
uint32_t SimDisplayImages::ReportedSize(size_t image) const {
    return SizeZero[image] ? 0 : static_cast<uint32_t>(Image(image).size());
}

// Computed from the current bytes on every call, even when the size is reported as zero.
uint32_t SimDisplayImages::ReportedChecksum(size_t image) const { return BodyChecksum(Image(image)); }

// Every store clears size-zero for the image. A store at 0 empties the image first, so when blocks
// are written 0, 1, 2 the image builds up, but writing block 0 last throws the other blocks away.
// A store past the end pads with zeros: block 2 into an empty image fills bytes 0..511 with zeros.
bool SimDisplayImages::Store(size_t image, size_t at, std::span<const uint8_t> bytes) {
    SizeZero[image] = false;
    if (image == 1) return Flash_.StoreResource(at, bytes);
    Bytes& kept = Images[image];
    if (at == 0) kept.clear();
    if (kept.size() < at + bytes.size()) kept.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), kept.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

// The size-zero flag is left as it is.
void SimDisplayImages::Clear(size_t image) {
    if (image == 1)
        Flash_.EraseResource();
    else
        Images[image].clear();
}

// The first form is 72 2 hi lo (4 bytes); the second is 72 5 0 n hi lo (6 bytes) and also selects
// image n for later first-form reads and writes.
std::optional<Bytes> SimDisplayImages::ReadBlock(std::span<const uint8_t> r, bool secondForm) {
    const size_t prefix = secondForm ? 4 : 2;
    if (r.size() != prefix + 2) return std::nullopt;
    if (secondForm) {
        if (r[2] != 0 || r[3] >= ImageCount) return std::nullopt;
        Selected = r[3];
    }
    const std::span<const uint8_t> image = Image(Selected);
    const size_t size = ReportedSize(Selected) == 0 ? 0 : image.size();
    Bytes out = Echo(r, prefix);
    TByteWriter w(out);
    const uint16_t block = static_cast<uint16_t>(r[prefix] << 8 | r[prefix + 1]);
    if (block == 0xFFFF) {
        // Rounds up, so 94 bytes give 1 block and 513 bytes give 3. A count query is never
        // dropped.
        w.U16BE(static_cast<uint16_t>((size + BlockSize - 1) / BlockSize));
        return out;
    }
    if (DropBlocks > 0) {
        --DropBlocks;
        return std::nullopt;
    }
    // With 600 bytes, block 2 gives at=512 and n=88, while block 3 gives n=0. The min in subspan
    // keeps the start within the image.
    const size_t at = size_t{block} * BlockSize;
    const size_t n = at >= size ? 0 : std::min(BlockSize, size - at);
    w.U16BE(static_cast<uint16_t>(EchoOther ? block + 1 : block));
    w.U16BE(static_cast<uint16_t>(n));
    w.Bytes(image.subspan(std::min(at, image.size()), n));
    return out;
}

std::optional<Bytes> SimDisplayImages::Handle(std::span<const uint8_t> r) {
    if (r.size() < 2) return std::nullopt;
    if (!Present) return r[1] == 0 ? std::optional<Bytes>(Bytes{'N'}) : std::nullopt;
    switch (r[1]) {
        case 0: return Bytes{Ack};
        case 2: return ReadBlock(r, false);
        case 5: return ReadBlock(r, true);
        // The request is 72 4 0 n. The reply carries 0 and n, the size and checksum big-endian,
        // and eight zero bytes, and the request selects image n.
        case 4: {
            if (r.size() != 4 || r[2] != 0 || r[3] >= ImageCount) return std::nullopt;
            Selected = r[3];
            Bytes out = Echo(r, 2);
            TByteWriter w(out);
            w.U8(0);
            w.U8(Selected);
            w.U32BE(ReportedSize(Selected));
            w.U32BE(ReportedChecksum(Selected));
            w.Bytes(Bytes(8, 0));
            return out;
        }
        case 3: {
            if (r.size() < 6) return std::nullopt;
            TByteReader in(r);
            in.Skip(2);
            const uint16_t block = in.U16BE();
            const uint16_t length = in.U16BE();
            // A bad length gets 'N' rather than silence, and a write is only dropped after it
            // passes this check.
            if (r.size() != 6u + length || length > BlockSize) return Bytes{'N'};
            if (DropBlocks > 0) {
                --DropBlocks;
                return std::nullopt;
            }
            if (!Store(Selected, size_t{block} * BlockSize, r.subspan(6))) return Bytes{'N'};
            return Bytes{Ack};
        }
        default: return std::nullopt;
    }
}

std::optional<std::string> SimDisplayImages::Command(const Words& w) {
    if (w.empty() || w[0] != "image") return std::nullopt;
    int64_t n = 0;
    if (w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        Present = w[1] == "on";
        return "ok";
    }
    const bool imageArg =
        w.size() >= 3 && ParseNumber(w[2], n) && n >= 0 && n < static_cast<int64_t>(ImageCount);
    const auto i = static_cast<size_t>(n);
    // Exceptions from reading or writing the file become "error:" replies.
    try {
        if (w.size() == 4 && w[1] == "load" && imageArg) {
            const std::string text = ReadWholeFile(w[3]);
            // Only image 1 can refuse, when the flash resource area is too small.
            if (!Store(i, 0, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())))
                return "error: image " + std::to_string(i) + " holds at most " +
                       std::to_string(Flash_.ResourceSize()) + " bytes";
            return "ok";
        }
        if (w.size() == 4 && w[1] == "save" && imageArg) {
            // Saves the stored bytes even when size-zero is set.
            const std::span<const uint8_t> image = Image(i);
            WriteFileAtomically(w[3], std::string(image.begin(), image.end()));
            return "ok";
        }
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
    if (w.size() == 3 && w[1] == "clear" && imageArg) {
        Clear(i);
        return "ok";
    }
    if (w.size() == 3 && w[1] == "get" && imageArg)
        return "image " + std::to_string(i) + " size=" + std::to_string(ReportedSize(i)) +
               " checksum=" + Hex8(ReportedChecksum(i));
    if (w.size() == 3 && w[1] == "drop-block" && ParseNumber(w[2], n) && n >= 0) {
        DropBlocks = static_cast<int>(n);
        return "ok";
    }
    if (w.size() == 3 && w[1] == "echo-other" && ParseNumber(w[2], n)) {
        EchoOther = n != 0;
        return "ok";
    }
    if (w.size() == 3 && w[1] == "size-zero" && imageArg) {
        SizeZero[i] = true;
        return "ok";
    }
    // 0x40001 is 256 KiB + 1, written little-endian into the first word. The checksum skips the
    // header, so the reported checksum stays the same. The store also clears size-zero, and an
    // image shorter than 4 bytes is padded first.
    if (w.size() == 3 && w[1] == "length-above" && imageArg) {
        Bytes image(Image(i).begin(), Image(i).end());
        if (image.size() < 4) image.resize(4, 0);
        const uint32_t length = 0x40001;
        for (int b = 0; b < 4; ++b) image[static_cast<size_t>(b)] = static_cast<uint8_t>(length >> (8 * b));
        Store(i, 0, image);
        return "ok";
    }
    // Any other "image" command returns this usage text, so no later module sees it.
    return "error: usage: image on|off | load N FILE | save N FILE | clear N | get N | drop-block N | "
           "echo-other 0|1 | size-zero N | length-above N";
}

}  // namespace ryvorn::sim
