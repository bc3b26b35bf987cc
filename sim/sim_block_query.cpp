// SPDX-License-Identifier: MIT
#include "sim/sim_block_query.h"

#include "link/dle_frame.h"

namespace ryvorn::sim {

// The request is laid out as two skipped header bytes, a big-endian block count, then a big-endian
// first index and count for each block. With n = 2, eight more bytes must follow, or the whole
// request is refused.
std::optional<std::vector<QueryBlock>> ParseQueryBlocks(std::span<const uint8_t> r) {
    if (r.size() < 4) return std::nullopt;
    TByteReader in(r);
    in.Skip(2);
    const size_t n = in.U16BE();
    if (in.Remaining() < 4 * n) return std::nullopt;
    std::vector<QueryBlock> blocks;
    for (size_t b = 0; b < n; ++b) {
        const uint16_t first = in.U16BE();
        blocks.push_back({first, in.U16BE()});
    }
    return blocks;
}

std::optional<Bytes> AnswerBlockQuery(std::span<const uint8_t> r, size_t entryBytes,
                                      const std::function<void(Bytes& out, size_t index)>& put) {
    const auto blocks = ParseQueryBlocks(r);
    if (!blocks) return std::nullopt;
    // The answer holds 4 header bytes, then 4 echoed bytes plus entryBytes for each entry of each
    // block. One that would exceed a frame's payload gets no answer.
    size_t length = 4;
    for (const QueryBlock& b : *blocks) length += 4 + entryBytes * b.Count;
    if (length > dle::MaxPayload) return std::nullopt;
    // The header and block list are echoed, and put then appends the entries block by block in
    // request order.
    Bytes out = Echo(r, 4 + 4 * blocks->size());
    for (const QueryBlock& b : *blocks) {
        for (size_t i = b.First; i < static_cast<size_t>(b.First) + b.Count; ++i) put(out, i);
    }
    return out;
}

}  // namespace ryvorn::sim
