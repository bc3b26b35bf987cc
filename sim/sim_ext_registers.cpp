// SPDX-License-Identifier: MIT
#include "sim/sim_ext_registers.h"

#include <bit>
#include <cstdlib>

#include "sim/sim_block_query.h"

namespace ryvorn::sim {

// The table holds 200 registers. Register n, counted from 1, starts at (n-1)*10, so register 5
// holds 40. A register from FirstFloat to LastFloat instead holds the bits of the float n*0.5, for
// example 3.5 for register 7 if it lies in that range.
SimExtRegisters::SimExtRegisters() : Values(200) {
    for (size_t i = 0; i < Values.size(); ++i) Values[i] = static_cast<int32_t>(i * 10);
    for (uint16_t n = FirstFloat; n <= LastFloat; ++n) Values[n - 1] = std::bit_cast<int32_t>(n * 0.5f);
}

std::optional<Bytes> SimExtRegisters::Handle(std::span<const uint8_t> r) {
    // Function 30 answers the register count, followed by the first and last float register unless
    // ShortInfo is set.
    if (r[1] == 30) {
        Bytes out = Echo(r, 2);
        TByteWriter w(out);
        w.U16BE(static_cast<uint16_t>(Values.size()));
        if (!ShortInfo) {
            w.U16BE(FirstFloat);
            w.U16BE(LastFloat);
        }
        return out;
    }
    if (r[1] == 32) {
        // A write needs the two request bytes, a 16-bit register index counted from 0 and a 32-bit
        // value. A shorter request, or an index past the table, is refused with X.
        if (r.size() < 8) return Bytes{'X'};
        TByteReader in(r);
        in.Skip(2);
        const uint16_t index = in.U16BE();
        if (index >= Values.size()) return Bytes{'X'};
        Values[index] = in.S32BE();
        return Bytes{'U'};
    }
    // Every other function is a block query of four bytes per register; registers past the table
    // read as 0.
    return AnswerBlockQuery(
        r, 4, [this](Bytes& out, size_t i) { TByteWriter(out).S32BE(i < Values.size() ? Values[i] : 0); });
}

std::optional<std::string> SimExtRegisters::Command(const Words& w) {
    // register N VALUE   (N counts from 1; a float register takes a float) | register get N (the
    // 32 bits as a signed integer) | register shortinfo 0|1
    if (w.empty() || w[0] != "register") return std::nullopt;
    int64_t n = 0, v = 0;
    if (w.size() == 3 && w[1] == "get" && ParseNumber(w[2], n) && n >= 1 &&
        n <= static_cast<int64_t>(Values.size())) {
        return "register " + std::to_string(n) + " " + std::to_string(Values[static_cast<size_t>(n - 1)]);
    }
    if (w.size() == 3 && w[1] == "shortinfo" && ParseNumber(w[2], v)) {
        ShortInfo = v != 0;
        return "ok";
    }
    if (w.size() == 3 && ParseNumber(w[1], n) && n >= 1 && n <= static_cast<int64_t>(Values.size())) {
        // An integer, or for a float register also a number with a fraction.
        char* end = nullptr;
        const float f = std::strtof(w[2].c_str(), &end);
        // A float register takes any text strtof reads in full, so "register N 3" there stores the
        // float 3.0, not the integer 3. Other registers take integers only.
        const bool isFloat = n >= FirstFloat && n <= LastFloat && !w[2].empty() && *end == '\0';
        if (ParseNumber(w[2], v) && !isFloat) {
            Values[static_cast<size_t>(n - 1)] = static_cast<int32_t>(v);
            return "ok";
        }
        if (isFloat) {
            Values[static_cast<size_t>(n - 1)] = std::bit_cast<int32_t>(f);
            return "ok";
        }
    }
    return "error: usage: register N VALUE | register get N | register shortinfo 0|1";
}

}  // namespace ryvorn::sim
