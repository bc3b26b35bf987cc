// SPDX-License-Identifier: MIT
#include "program/model_kinds.h"

#include <array>

namespace ryvorn {
namespace {

// "Function Block: " ends in a blank on purpose: it prefixes the block's text, and the
// numbered default titles carry two blanks.
constexpr std::array<TPmKindInfo, 8> kKinds{{
    {"Comment", "Comment", TNodeShape::RoundRect, {{}, true}},
    {"Code Block", "CB", TNodeShape::Rectangle, {{211, 244, 165}, false}},
    {"Function Block: ", "FB", TNodeShape::Rectangle, {{234, 237, 255}, false}},
    {"Subroutine", "SR", TNodeShape::Rectangle, {{233, 236, 243}, false}},
    {"Atomic Block", "AB", TNodeShape::Rectangle, {{246, 225, 232}, false}},
    {"Jump", "J", TNodeShape::Diamond, {{192, 220, 192}, false}},
    {"Task", "T", TNodeShape::Ellipse, {{224, 237, 255}, false}},
    {"Program", "P", TNodeShape::Ellipse, {{255, 0, 0}, false}},
}};

}  // namespace

const TPmKindInfo& KindInfo(TPmKind kind) { return kKinds.at(static_cast<size_t>(kind)); }

}  // namespace ryvorn
