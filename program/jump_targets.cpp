// SPDX-License-Identifier: MIT
#include "program/jump_targets.h"

#include "device/catalogue/module_catalogue.h"

namespace ryvorn {
namespace {

constexpr int kTargetParam = 2;
constexpr int kFirstIndexedTarget = 3;

}  // namespace

TJumpKind JumpKindOf(uint16_t moduleId) {
    switch (moduleId) {
        case kModuleJump:
        case kModuleReset:
        case kModuleSubroutine: return TJumpKind::Absolute;
        case kModuleBranch: return TJumpKind::Relative;
        case kModuleJumpIndex:
        case kModuleJsrIndex: return TJumpKind::Indexed;
        default: return TJumpKind::None;
    }
}

TParamRange JumpTargetParams(uint16_t moduleId) {
    switch (JumpKindOf(moduleId)) {
        case TJumpKind::Absolute:
        case TJumpKind::Relative: return {kTargetParam, kTargetParam};
        case TJumpKind::Indexed: {
            const TModuleInfo* info = FindModuleDefinition(moduleId);
            const int count = info ? info->ParamCount : 0;
            return {kFirstIndexedTarget, count - 2};
        }
        case TJumpKind::None: break;
    }
    return {};
}

int64_t JumpTargetOf(const TProgramStep& step, int64_t number, int param) {
    const int64_t value = step.Params[static_cast<size_t>(param)];
    return JumpKindOf(step.ModuleId) == TJumpKind::Relative ? number + value : value;
}

void ForEachJumpTarget(const TProgramStep& step, int64_t number,
                       const std::function<void(int param, int64_t target)>& visit) {
    const TParamRange range = JumpTargetParams(step.ModuleId);
    for (int p = range.First; p <= range.Last; ++p) visit(p, JumpTargetOf(step, number, p));
}

void ShiftJumpTargets(std::span<TProgramStep> steps, int firstNumber, const TStepEdit& edit) {
    const bool insert = edit.What == TStepEdit::Kind::Insert;
    // Targets above `threshold` move with the edit. On insert it is the last number that
    // keeps its step: the inserted position itself in mode 1 (its jumps go to the new
    // step), the one before it otherwise. On delete it is the deleted step's number.
    const int64_t threshold = insert ? edit.Position + (edit.Mode == 1 ? 1 : 0) : edit.Position + 1;
    const int64_t shift = insert ? 1 : -1;
    for (size_t i = 0; i < steps.size(); ++i) {
        TProgramStep& step = steps[i];
        if (step.Line == -1) continue;
        const int64_t position = int64_t{firstNumber} - 1 + static_cast<int64_t>(i);
        const TJumpKind kind = JumpKindOf(step.ModuleId);
        if (kind == TJumpKind::None) continue;
        // Where the jumping step itself ends up, for the offset of a branch.
        const bool moves = insert ? position >= edit.Position : position > edit.Position;
        ForEachJumpTarget(step, position + 1, [&](int param, int64_t target) {
            int32_t& value = step.Params[static_cast<size_t>(param)];
            const int64_t targetShift = target > threshold ? shift : 0;
            if (kind == TJumpKind::Relative) {
                value = static_cast<int32_t>(value + targetShift - (moves ? shift : 0));
            } else if (target > 0) {
                value = static_cast<int32_t>(value + targetShift);
            }
        });
    }
}

}  // namespace ryvorn
