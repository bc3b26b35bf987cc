// SPDX-License-Identifier: MIT
#include "sim/sim_system_interface.h"

namespace ryvorn::sim {

// Replies with the echoed head and three 32-bit words: the reset count, AliveBase plus whole
// seconds since Start_, and those seconds alone; the rest of the request is not read.
std::optional<Bytes> SimSystemInterface::Handle(std::span<const uint8_t> r) {
    const auto up = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - Start_).count());
    Bytes out = Echo(r, 2);
    TByteWriter w(out);
    w.U32BE(Resets);
    w.U32BE(AliveBase + up);
    w.U32BE(up);
    return out;
}

std::optional<std::string> SimSystemInterface::Command(const Words& w) {
    // system resets N
    if (w.size() != 3 || w[0] != "system" || w[1] != "resets") return std::nullopt;
    int64_t n = 0;
    if (!ParseNumber(w[2], n)) return "error: bad number";
    // The number is cut to 32 bits: -1 sets 4294967295.
    Resets = static_cast<uint32_t>(n);
    return "ok";
}

}  // namespace ryvorn::sim
