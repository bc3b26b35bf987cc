// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "device/program_step.h"

namespace ryvorn {

// The steps that jump, and where they keep their targets. Targets are step numbers,
// 1-based (number = position + 1), counted over the whole task; 0 means "no target".
inline constexpr uint16_t kModuleEnd = 0;
inline constexpr uint16_t kModuleJump = 1;
inline constexpr uint16_t kModuleBranch = 21;
inline constexpr uint16_t kModuleReset = 24;
inline constexpr uint16_t kModuleComment = 39;
inline constexpr uint16_t kModuleJumpIndex = 51;
inline constexpr uint16_t kModuleSubroutine = 52;
inline constexpr uint16_t kModuleJsrIndex = 54;

enum class TJumpKind {
    None,
    Absolute,  // JUMP, RESET, SUBROUTINE: a step number in parameter 2
    Relative,  // BRANCH: an offset in parameter 2, from the step after the branch
    Indexed,   // JUMPINDEX, JSRINDEX: step numbers in every "Step n" parameter
};

TJumpKind JumpKindOf(uint16_t moduleId);

// The parameters holding targets: parameter 2, or for the indexed jumps parameters 3 up
// to the one before "Enable" (the catalogue's count - 2), so that all sixteen "Step n"
// parameters follow the step they name.
struct TParamRange {
    int First = 0;
    int Last = -1;  // inclusive; empty when Last < First
};
TParamRange JumpTargetParams(uint16_t moduleId);

// The step number a jump parameter names. `number` is the jumping step's own number.
int64_t JumpTargetOf(const TProgramStep& step, int64_t number, int param);

// Visits every target a step names (by parameter), with the target's step number.
void ForEachJumpTarget(const TProgramStep& step, int64_t number,
                       const std::function<void(int param, int64_t target)>& visit);

// An edit of a task's step list, at a 0-based task position.
struct TStepEdit {
    enum class Kind { Insert, Delete };
    Kind What = Kind::Insert;
    int Position = 0;
    // Insert only: 1 moves the jumps to the step that was at Position onto the new step;
    // any other mode keeps them on the step they named.
    int Mode = 0;
};

// Keeps every jump of `steps` on the step it named across `edit`. `steps` is a run of the
// task's steps (a whole task or one block of it) as it was before the edit, its first
// step having number `firstNumber`; the edit may lie inside or outside that run. Steps
// whose line is -1 (being inserted) are left alone. A jump to a deleted step keeps its
// number, and so names the step that follows it.
void ShiftJumpTargets(std::span<TProgramStep> steps, int firstNumber, const TStepEdit& edit);

}  // namespace ryvorn
