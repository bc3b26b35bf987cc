// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

#include "program/model_node.h"

namespace ryvorn {

// The kinds of program model objects. The names appear in messages and default titles.
enum class TPmKind : uint8_t {
    Comment = 0,
    CodeBlock = 1,
    FunctionBlock = 2,
    SubRoutine = 3,
    AtomicBlock = 4,
    Jump = 5,
    Task = 6,
    Program = 7,
};

struct TPmKindInfo {
    std::string_view Name;
    std::string_view ShortName;
    TNodeShape Shape;
    TNodeColour Colour;
};

const TPmKindInfo& KindInfo(TPmKind kind);
inline std::string_view KindName(TPmKind kind) { return KindInfo(kind).Name; }

// The colour of the block holding the step a task is executing (debug mode).
inline constexpr TNodeColour kActiveBlockColour{{255, 255, 0}, false};

}  // namespace ryvorn
