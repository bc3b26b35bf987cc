// SPDX-License-Identifier: MIT
#include "program/program_block.h"

#include <algorithm>
#include <exception>

#include "device/catalogue/module_catalogue.h"
#include "program/recipe_slots.h"

namespace ryvorn {

// A copy of the step, so editing it leaves the block alone; any index outside 0 to Count() - 1
// gives a default-constructed step rather than failing.
TProgramStep TZimraProgramBlock::GetStep(int i) const {
    if (i < 0 || i >= Count()) return {};
    return Steps_[static_cast<size_t>(i)];
}

std::optional<TProgramStep> TZimraProgramBlock::LastStep() const {
    if (Steps_.empty()) return std::nullopt;
    return Steps_.back();
}

// The step count does not change, so no jump is shifted; only OnChange is raised, through Changed.
bool TZimraProgramBlock::ReplaceStep(int i, const TProgramStep& step) {
    if (i < 0 || i >= Count()) return false;
    Steps_[static_cast<size_t>(i)] = step;
    Changed();
    return true;
}

// A negative index or a step OnCanInsert refuses is rejected before anything moves; an index past
// the end is clamped to Count(), so the step is appended.
bool TZimraProgramBlock::InsertStep(int index, int mode, const TProgramStep& step) {
    if (index < 0) return false;
    if (OnCanInsert && !OnCanInsert(*this, step)) return false;
    const int at = std::min(index, Count());
    // Behind the block's last step no step of this block gives way: a jump to the number
    // there names the next block's first step and must keep it, whatever the mode.
    const TStepEdit edit{TStepEdit::Kind::Insert, FirstNumber_ - 1 + at, at >= Count() ? 0 : mode};
    // The edit position is the 0-based task position: with FirstNumber_ 11 and at 2 it is 12,
    // where task step 13 stood. Targets shift while Steps_ still has the old layout, then
    // OnStepEdit hands the same edit on.
    ShiftJumpTargets(Steps_, FirstNumber_, edit);
    Steps_.insert(Steps_.begin() + at, step);
    if (OnStepEdit) OnStepEdit(*this, edit);
    Changed();
    return true;
}

bool TZimraProgramBlock::DeleteStep(int index) {
    if (index < 0 || index >= Count()) return false;
    // A delete carries mode 0.
    const TStepEdit edit{TStepEdit::Kind::Delete, FirstNumber_ - 1 + index, 0};
    ShiftJumpTargets(Steps_, FirstNumber_, edit);
    Steps_.erase(Steps_.begin() + index);
    if (OnStepEdit) OnStepEdit(*this, edit);
    Changed();
    return true;
}

// No jump shift, no event and no renumbering; an index equal to Count() appends, and any index out
// of range is ignored silently.
void TZimraProgramBlock::InsertStepAsIs(int index, const TProgramStep& step) {
    if (index < 0 || index > Count()) return;
    Steps_.insert(Steps_.begin() + index, step);
}

void TZimraProgramBlock::EraseStepAsIs(int index) {
    if (index < 0 || index >= Count()) return;
    Steps_.erase(Steps_.begin() + index);
}

// An insert moves the first step number of a block behind the edited one up by one, and a delete
// moves it down by one.
void TZimraProgramBlock::FollowTaskEdit(const TStepEdit& edit, bool behindEditedBlock) {
    ShiftJumpTargets(Steps_, FirstNumber_, edit);
    if (behindEditedBlock) FirstNumber_ += edit.What == TStepEdit::Kind::Insert ? 1 : -1;
}

bool TZimraProgramBlock::NewStep(int index, int mode, uint16_t moduleId) {
    TProgramStep step;
    step.ModuleId = moduleId;
    // A module the catalogue does not know keeps the step's default parameter count.
    if (const TModuleInfo* info = FindModuleDefinition(moduleId)) step.ParamCount = info->ParamCount;
    return InsertStep(index, mode, step);
}

void TZimraProgramBlock::InsertSnippet(int index, const TModuleArray& snippet) {
    // Snippet steps already in place carry line -1, so the shifts of the later ones leave
    // their jumps alone.
    for (size_t k = 0; k < snippet.size(); ++k) {
        TProgramStep step = snippet[k];
        step.Line = -1;
        // Step k goes to index + k, so the snippet keeps its order, and mode 1 moves the jumps to
        // the displaced step onto it.
        InsertStep(index + static_cast<int>(k), 1, step);
    }
    Renumber(FirstNumber_ - 1);
}

bool TZimraProgramBlock::SetComment(int i, const std::string& text) {
    if (i < 0 || i >= Count()) return false;
    // Cut to MaxComment characters; no OnChange is raised.
    Steps_[static_cast<size_t>(i)].Comment = text.substr(0, TProgramStep::MaxComment);
    return true;
}

bool TZimraProgramBlock::SetParam(int i, int paramIndex, int32_t value) {
    // The parameter index is checked against MaxParams, not against the step's ParamCount.
    if (i < 0 || i >= Count() || paramIndex < 0 || paramIndex >= static_cast<int>(TProgramStep::MaxParams))
        return false;
    Steps_[static_cast<size_t>(i)].Params[static_cast<size_t>(paramIndex)] = value;
    return true;
}

void TZimraProgramBlock::Renumber(int start) {
    for (size_t i = 0; i < Steps_.size(); ++i)
        Steps_[i].Line = static_cast<int16_t>(start + static_cast<int>(i));
    FixRecipeMasks();
}

void TZimraProgramBlock::FixRecipeMasks() {
    for (auto& step : Steps_) {
        // A module the catalogue does not know keeps its mask: nothing says which bits it
        // may use. (Every lookup is bounded, so this pass cannot fail.)
        if (FindModuleDefinition(step.ModuleId)) step.RecipeMask &= UsableRecipeBits(step);
    }
}

void TZimraProgramBlock::BuildJumpLabels() {
    Labels_.Clear();
    for (size_t a = 0; a < Steps_.size(); ++a) {
        const TProgramStep& step = Steps_[a];
        // Computed in 64 bits, so adding the block position to the first number cannot overflow.
        const int64_t number = int64_t{FirstNumber_} + static_cast<int64_t>(a);
        std::string prefix;
        switch (step.ModuleId) {
            case kModuleJump:
            case kModuleJumpIndex: prefix = "J"; break;
            case kModuleBranch: prefix = "B"; break;
            case kModuleReset: prefix = "R"; break;
            case kModuleSubroutine:
            case kModuleJsrIndex: prefix = "S"; break;
            // Only jump, branch, reset and subroutine modules get labels; each target gets the
            // letter of its kind.
            default: continue;
        }
        ForEachJumpTarget(step, number, [&](int, int64_t target) {
            // Indexed jumps leave unused entries at 0 or below.
            if (JumpKindOf(step.ModuleId) == TJumpKind::Indexed && target <= 0) return;
            Labels_.Add(static_cast<int32_t>(target), prefix);
        });
    }
    // Labels are added in step order, so they are sorted once at the end.
    Labels_.Sort();
}

void TZimraProgramBlock::Changed() {
    // Without a handler an edit raises nothing.
    if (!OnChange) return;
    try {
        OnChange(*this);
    } catch (const std::exception& e) {
        Message(e.what());
    }
}

void TZimraProgramBlock::Message(const std::string& text) {
    // A message is dropped when there is no handler.
    if (OnMessage) OnMessage(text);
}

}  // namespace ryvorn
