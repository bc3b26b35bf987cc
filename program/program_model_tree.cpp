// SPDX-License-Identifier: MIT
#include "program/program_model_tree.h"

#include "program/format_text.h"

namespace ryvorn {

// ---- TPmcTask

int TPmcTask::Index() const {
    // A task without an owner, or with an owner that is not a program, reports 0.
    const TProgramModelBase* owner = Owner();
    if (!owner || owner->Kind() != TPmKind::Program) return 0;
    return static_cast<const TPmcProgram*>(owner)->IndexOf(this) + 1;
}

void TPmcTask::GetDisplayText(std::string& text) { text = FormatText("T %d: %s", Index(), Title().c_str()); }

std::unique_ptr<TProgramModelBase> TPmcTask::Clone() const {
    // Jump targets are then matched by position. A jump to this task's block 4 is pointed at the
    // clone's block 4.
    auto clone = TProgramModelCollection::Clone();
    auto& task = static_cast<TPmcTask&>(*clone);
    for (int i = 0; i < Count(); ++i) {
        if (Block(i).Kind() != TPmKind::Jump) continue;
        const TPmCodeBlock* target = static_cast<const TPmJumpBlock&>(Block(i)).JumpTo();
        if (target) static_cast<TPmJumpBlock&>(task.Block(i)).SetJumpTo(&task.Block(IndexOf(target)));
    }
    // The clone's start numbers are computed afresh from its own blocks.
    task.UpdateStartNumbers();
    return clone;
}

std::unique_ptr<TProgramModelBase> TPmcTask::Extract(int index) {
    auto child = TProgramModelCollection::Extract(index);
    // Forgets the block under construction when it is the one taken out, so AddStep never appends
    // to a block this task no longer holds.
    if (child && child.get() == Current_) Current_ = nullptr;
    // The blocks after the removed one move down in the numbering.
    UpdateStartNumbers();
    return child;
}

void TPmcTask::Insert(int index, std::unique_ptr<TProgramModelBase> child) {
    // A null child or a task or program is ignored without an error.
    if (!child) return;
    // A task holds blocks only.
    if (child->Kind() == TPmKind::Task || child->Kind() == TPmKind::Program) return;
    TProgramModelCollection::Insert(index, std::move(child));
    UpdateStartNumbers();
}

void TPmcTask::AddStep(const TProgramStep& step) {
    // A new block is started when none is being built or when the current block refuses the step;
    // the step's module id picks the new block's kind.
    if (!Current_ || !Current_->AcceptsStep(step)) {
        auto block = CreateBlock(BlockKindForStep(step.ModuleId));
        Current_ = block.get();
        // The base Insert is used so start numbers are not recomputed for every step while
        // building.
        TProgramModelCollection::Insert(Count(), std::move(block));
        // Before the new block gets steps, StepCount is 1 plus the steps so far. After blocks of 3
        // and 2 steps it is 6, where this block starts.
        Current_->SetStartNumber(StepCount());
    }
    Current_->Steps().AppendStep(step);
}

int TPmcTask::StartNumberOf(const TPmCodeBlock& block) const {
    // A block that is not in this task gets 1 plus all numbered steps.
    int start = 1;
    for (int i = 0; i < Count(); ++i) {
        if (&Block(i) == &block) return start;
        start += Block(i).NumberedCount();
    }
    return start;
}

TPmCodeBlock* TPmcTask::BlockAtStep(int number) const {
    if (number < 1) return nullptr;
    int start = 1;
    for (int i = 0; i < Count(); ++i) {
        const int reach = Block(i).NumberedCount();
        // With blocks numbering 3 and 2 steps, numbers 1 to 3 give block 0, 4 and 5 give block 1,
        // and 6 gives null.
        if (number < start + reach) return &Block(i);
        start += reach;
    }
    return nullptr;
}

void TPmcTask::ShowActiveStep(int stepIndex) {
    TPmCodeBlock* active = BlockAtStep(stepIndex);
    for (int i = 0; i < Count(); ++i)
        if (&Block(i) != active) Block(i).SetActive(0);
    if (!active) return;
    active->SetActive(1);
    // The selected step is relative to the block: step 5 in a block that starts at 4 selects 1.
    active->SetSelectedStep(stepIndex - active->StartNumber());
}

int TPmcTask::StepCount() const {
    int count = 1;
    // Counts each block's step list with Count, not NumberedCount.
    for (int i = 0; i < Count(); ++i) count += Block(i).Count();
    return count;
}

void TPmcTask::RenumberBlocks() {
    // Each block renumbers from its start number less one, so the start numbers must be current
    // before this is called.
    for (int i = 0; i < Count(); ++i) Block(i).Steps().Renumber(Block(i).StartNumber() - 1);
}

void TPmcTask::UpdateStartNumbers() {
    int start = 1;
    for (int i = 0; i < Count(); ++i) {
        Block(i).SetStartNumber(start);
        // A running sum from 1 over NumberedCount, so hidden markers take numbers too.
        start += Block(i).NumberedCount();
    }
}

void TPmcTask::FollowEdit(const TPmCodeBlock* edited, const TStepEdit& edit) {
    bool behind = false;
    for (int i = 0; i < Count(); ++i) {
        TPmCodeBlock& block = Block(i);
        if (&block == edited) {
            // Blocks before the edited one follow with `behind` false, and those after it with
            // true.
            behind = true;
            continue;
        }
        block.FollowTaskEdit(edit, behind);
    }
    // The edit may have changed block lengths, so the start numbers are computed again.
    UpdateStartNumbers();
}

void TPmcTask::FollowSteps(TStepEdit::Kind what, int position, int count, const TPmCodeBlock* except) {
    const bool insert = what == TStepEdit::Kind::Insert;
    // A run of `count` steps is applied as that many single-step edits at the same position.
    for (int k = 0; k < count; ++k) {
        for (int i = 0; i < Count(); ++i) {
            TPmCodeBlock& block = Block(i);
            if (&block == except) continue;
            // The zero-based task position of the block's first step, counting its hidden leading
            // markers.
            const int startPosition = block.Steps().FirstStepNumber() - 1 - block.HiddenLeadingSteps();
            // An insert exactly at a block's start puts the block behind it; a delete there does
            // not.
            const bool behind = insert ? startPosition >= position : startPosition > position;
            block.FollowTaskEdit({what, position, 0}, behind);
        }
    }
}

// ---- TPmcProgram

TPmcTask& TPmcProgram::AddTask() {
    // The reference stays valid after Add takes ownership, because it refers to the same heap
    // object.
    auto task = std::make_unique<TPmcTask>();
    TPmcTask& added = *task;
    Add(std::move(task));
    return added;
}

}  // namespace ryvorn
