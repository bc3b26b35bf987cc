// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ryvorn {

// One step of a task program: which module it runs (its instruction) and with which
// parameters. The program files, the block library and the transfer to the controller
// all carry it; only the comment stays with the tool.
struct TProgramStep {
    static constexpr size_t MaxParams = 32;
    static constexpr size_t MaxComment = 40;

    uint16_t ModuleId = 0;    // the instruction: a row of the module catalogue, 0..78
    int16_t Line = 0;         // 0-based place within its task (the step on the wire)
    uint32_t RecipeMask = 0;  // bit n: parameters of recipe slot n come from the recipe (A)
    uint32_t OptionMask = 0;  // B; the controller keeps it from interpreter version 257 on
    int16_t ParamCount = 0;   // the meaningful parameters
    std::array<int32_t, MaxParams> Params{};
    std::string Comment;  // at most MaxComment characters

    bool operator==(const TProgramStep&) const = default;
};

}  // namespace ryvorn
