// SPDX-License-Identifier: MIT
#include "sim/sim_link.h"

#include "link/dle_frame.h"

namespace ryvorn::sim {

namespace {

// Entries per link of the per-link tables (types 1 and 2).
constexpr std::array<size_t, SimLink::TableTypes> Stride{0, 32, 256, 0};

}  // namespace

// Fit is applied to Working only, and Stored is copied from it afterwards, so both get their sizes
// from LinkCount and Sizes at construction.
SimLink::SimLink(SimTransferFaults& faults) : SimTransferModule(faults) {
    Fit(Working);
    // Links 1..n point at labels 1..n, so a fresh controller shows something.
    for (size_t i = 0; i < Working[0].size(); ++i) Working[0][i] = static_cast<uint16_t>(i + 1);
    Stored = Working;
}

// Types 0 and 3 are single tables; types 1 and 2 hold Stride entries per link, back to back. With
// LinkCount 2 this gives 2, 64 and 512 entries, and Sizes[2] (100) entries for type 3.
void SimLink::Fit(Tables& tables) const {
    tables[0].resize(LinkCount);
    tables[1].resize(Stride[1] * LinkCount);
    tables[2].resize(Stride[2] * LinkCount);
    tables[3].resize(Sizes[2]);
}

// Returns the slice of Working[type] that belongs to one link. Example: type 2, index 1 gives
// Start 256, Size 256; index 2 with LinkCount 2 gives nullopt. Types 0 and 3 ignore the index.
std::optional<SimLink::Place> SimLink::Locate(uint8_t type, uint8_t index) const {
    switch (type) {
        // The single tables are addressed by entry number alone.
        case 0: return Place{0, Working[0].size()};
        case 3: return Place{0, Working[3].size()};
        case 1:
        case 2:
            if (index >= LinkCount) return std::nullopt;
            return Place{Stride[type] * index, Stride[type]};
        default: return std::nullopt;
    }
}

std::optional<Bytes> SimLink::Serve(std::span<const uint8_t> r) {
    switch (r[1]) {
        // The Info reply is the 2 header bytes, a 0 byte, LinkCount and the four Sizes as
        // big-endian 16-bit values: 12 bytes in all.
        case 60: {
            Bytes out = Echo(r, 2);
            TByteWriter w(out);
            w.U8(0);
            w.U8(LinkCount);
            for (uint16_t size : Sizes) w.U16BE(size);
            return out;
        }
        case 61: Working = Stored; return Bytes{'U'};
        case 62: Stored = Working; return Bytes{'U'};
        case 63: return Transfer(r, false);
        // Function 64, the only other function Accepts lets through, is the write.
        default: return Transfer(r, true);
    }
}

Bytes SimLink::Transfer(std::span<const uint8_t> r, bool write) {
    // A request holds the header, type, index, first and count (both big-endian): 8 bytes before
    // any write data.
    if (r.size() < 8) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(2);
    const uint8_t type = in.U8();
    const uint8_t index = in.U8();
    const uint16_t first = in.U16BE();
    const uint16_t count = in.U16BE();
    const auto place = Locate(type, index);
    // The sum is taken in size_t so first + count cannot wrap at 16 bits. Example: type 1, index
    // 1, first 4, count 3 gives entries 36 to 38 of table 1.
    if (!place || static_cast<size_t>(first) + count > place->Size) return Bytes{'X'};
    std::vector<uint16_t>& table = Working[type];
    const size_t start = place->Start + first;
    if (start + count > table.size()) return Bytes{'X'};
    if (write) {
        // A write must carry exactly count big-endian words, no more and no fewer.
        if (in.Remaining() != 2u * count) return Bytes{'X'};
        for (size_t i = 0; i < count; ++i) table[start + i] = in.U16BE();
        return Bytes{'U'};
    }
    // Keeps the 8 echoed bytes plus the entries within one frame's payload.
    if (8u + 2u * count > dle::MaxPayload) return Bytes{'X'};
    Bytes out = Echo(r, 8);
    TByteWriter w(out);
    for (size_t i = 0; i < count; ++i) w.U16BE(table[start + i]);
    return out;
}

std::optional<std::string> SimLink::Command(const Words& w) {
    // link get TYPE INDEX ENTRY
    if (w.empty() || w[0] != "link") return std::nullopt;
    int64_t type = 0, index = 0, entry = 0;
    // The index is limited to 0..255 so the cast to uint8_t keeps its value; Locate then rejects
    // indices at or past LinkCount.
    if (w.size() == 5 && w[1] == "get" && ParseNumber(w[2], type) && ParseNumber(w[3], index) &&
        ParseNumber(w[4], entry) && type >= 0 && type < TableTypes && index >= 0 && index <= 255 &&
        entry >= 0) {
        const auto place = Locate(static_cast<uint8_t>(type), static_cast<uint8_t>(index));
        // at is used only once place is known to exist; the check below also rejects an entry past
        // the slice.
        const size_t at = place ? place->Start + static_cast<size_t>(entry) : 0;
        if (place && static_cast<size_t>(entry) < place->Size &&
            at < Working[static_cast<size_t>(type)].size()) {
            return "link " + w[2] + " " + w[3] + " " + w[4] + " " +
                   std::to_string(Working[static_cast<size_t>(type)][at]);
        }
    }
    return "error: usage: link get TYPE INDEX ENTRY";
}

}  // namespace ryvorn::sim
