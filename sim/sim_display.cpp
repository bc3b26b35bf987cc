// SPDX-License-Identifier: MIT
#include "sim/sim_display.h"

#include <algorithm>

namespace ryvorn::sim {

namespace {
// Plain acknowledgement, sent without the echoed header.
constexpr uint8_t Ack = 'U';
}  // namespace

// The result is truncated to 16 bits. For x=1, y=1: 0x0841 ^ 0x1003 = 0x1842, and ^ (1<<5) gives
// 0x1862.
uint16_t SimDisplay::PatternPixel(uint32_t x, uint32_t y) {
    return static_cast<uint16_t>((x * 0x0841u) ^ (y * 0x1003u) ^ ((x * y) << 5));
}

// Any earlier picture is replaced by the pattern. A size of 0 in either dimension leaves Pixels
// empty, so every chunk read then returns no pixels.
void SimDisplay::Resize(uint16_t width, uint16_t height) {
    Width = width;
    Height = height;
    Pixels.assign(size_t{width} * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) Pixels[y * width + x] = PatternPixel(x, y);
}

std::optional<Bytes> SimDisplay::Handle(std::span<const uint8_t> r) {
    if (r.size() < 2) return std::nullopt;
    // Without a display, only the presence function (0) gets a reply, 'N'; every other function is
    // silent.
    if (!Present) return r[1] == 0 ? std::optional<Bytes>(Bytes{'N'}) : std::nullopt;
    Bytes out = Echo(r, 2);
    TByteWriter w(out);
    TByteReader in(r);
    in.Skip(2);
    switch (r[1]) {
        case 0: return Bytes{Ack};
        case 1:
            w.U16BE(Width);
            w.U16BE(Height);
            w.U16BE(Third);
            return out;
        // The mode is exactly one byte; any other length is silent.
        case 4:
            if (r.size() != 3) return std::nullopt;
            Mode = r[2];
            return Bytes{Ack};
        // At most 31 records are sent, and they are not consumed, so the same records come back
        // until "display clear-records".
        case 5: {
            if (r.size() != 3) return std::nullopt;
            const size_t n = std::min(Records.size(), MaxRecords);
            w.U8(static_cast<uint8_t>(n));
            for (size_t i = 0; i < n; ++i) w.Bytes(Records[i]);
            return out;
        }
        case 6:
            if (r.size() != 6) return std::nullopt;
            TouchX = in.U16BE();
            TouchY = in.U16BE();
            ++TouchCount;
            return Bytes{Ack};
        // 170 9 count(2) first(4). A malformed request does not use up a dropped chunk. For a
        // 320x240 screen (76800 pixels) with first=76700 and count=300, n = min(300, 100, 250) =
        // 100; a first at or past the end gives n=0 and a header only.
        case 9: {
            if (r.size() != 8) return std::nullopt;
            const uint16_t count = in.U16BE();
            const uint32_t first = in.U32BE();
            if (DropChunks > 0) {
                --DropChunks;
                return std::nullopt;
            }
            const size_t total = Pixels.size();
            const size_t n = first >= total ? 0 : std::min<size_t>({count, total - first, 250});
            // The wrong-count knob changes only the announced count; the pixel data still holds n
            // values.
            w.U16BE(static_cast<uint16_t>(n + (WrongCount ? 1 : 0)));
            w.U32BE(first);
            for (size_t i = 0; i < n; ++i) w.U16BE(Pixels[first + i]);
            return out;
        }
        default: return std::nullopt;
    }
}

std::optional<std::string> SimDisplay::Command(const Words& w) {
    if (w.empty() || w[0] != "display") return std::nullopt;
    int64_t a = 0, b = 0, c = 0;
    if (w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        Present = w[1] == "on";
        return "ok";
    }
    // Both sides must be 0..4096, which also keeps size_t{width}*height well inside range in
    // Resize.
    if (w.size() == 4 && w[1] == "size" && ParseNumber(w[2], a) && ParseNumber(w[3], b) && a >= 0 && b >= 0 &&
        a <= 4096 && b <= 4096) {
        Resize(static_cast<uint16_t>(a), static_cast<uint16_t>(b));
        return "ok";
    }
    // Coordinates are checked against the current size before indexing Pixels[y*Width+x].
    if (w.size() == 5 && w[1] == "pixel" && ParseNumber(w[2], a) && ParseNumber(w[3], b) &&
        ParseNumber(w[4], c) && a >= 0 && a < Width && b >= 0 && b < Height && c >= 0 && c <= 0xFFFF) {
        Pixels[static_cast<size_t>(b) * Width + static_cast<size_t>(a)] = static_cast<uint16_t>(c);
        return "ok";
    }
    if (w.size() == 3 && w[1] == "fill" && ParseNumber(w[2], a) && a >= 0 && a <= 0xFFFF) {
        std::fill(Pixels.begin(), Pixels.end(), static_cast<uint16_t>(a));
        return "ok";
    }
    // Up to 16 byte words are used and any further words are ignored; a shorter list is padded
    // with zeros, so "display record 1 2" stores 1, 2 and fourteen zeros. One bad byte rejects the
    // whole record.
    if (w.size() >= 3 && w[1] == "record") {
        std::array<uint8_t, 16> record{};
        size_t n = 0;
        for (size_t i = 2; i < w.size() && n < 16; ++i, ++n) {
            if (!ParseNumber(w[i], a) || a < 0 || a > 255) return "error: record bytes are 0-255";
            record[n] = static_cast<uint8_t>(a);
        }
        Records.push_back(record);
        return "ok";
    }
    if (w.size() == 2 && w[1] == "clear-records") {
        Records.clear();
        return "ok";
    }
    if (w.size() == 3 && w[1] == "drop-chunk" && ParseNumber(w[2], a) && a >= 0) {
        DropChunks = static_cast<int>(a);
        return "ok";
    }
    if (w.size() == 3 && w[1] == "wrong-count" && ParseNumber(w[2], a)) {
        WrongCount = a != 0;
        return "ok";
    }
    if (w.size() == 2 && w[1] == "get")
        return "display size=" + std::to_string(Width) + "x" + std::to_string(Height) +
               " mode=" + std::to_string(Mode) + " touch=" + std::to_string(TouchX) + "," +
               std::to_string(TouchY) + " touches=" + std::to_string(TouchCount) +
               " records=" + std::to_string(Records.size());
    // Any other "display" command returns this usage text instead of nullopt, so no later module
    // sees it.
    return "error: usage: display on|off|get | size W H | pixel X Y V | fill V | record B0 .. B15 | "
           "clear-records "
           "| drop-chunk N | wrong-count 0|1";
}

}  // namespace ryvorn::sim
