// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "program/jump_labels.h"
#include "program/jump_targets.h"
#include "program/program_streamer.h"

namespace ryvorn {

// The steps of one code block of a task, with the editing operations that keep its jumps
// on the steps they name.
//
// Numbering: jump targets are task step numbers. The block knows the number of its own
// first step (FirstStepNumber, 1 for a block that starts its task or holds the whole
// task), so an insert or delete inside it shifts every target by where the edit lies in
// the task, whether the target lies inside this block or in another one. The jumps of the
// task's other blocks follow the same edit through ShiftJumpTargets (jump_targets.h),
// which the owner of the blocks applies to them, together with moving their first step
// numbers.
//
// Indexes are 0-based block positions; an edit at an index outside the block is not
// performed (the result is false).
class TZimraProgramBlock : public TZimraProgramStreamer {
  public:
    int Count() const { return static_cast<int>(Steps_.size()); }
    const TModuleArray& Steps() const { return Steps_; }
    // A copy of step i; an empty step outside the block.
    TProgramStep GetStep(int i) const;
    // The last step, if any.
    std::optional<TProgramStep> LastStep() const;

    int FirstStepNumber() const { return FirstNumber_; }
    void SetFirstStepNumber(int number) { FirstNumber_ = number; }

    // Replaces step i as it stands (no renumbering); raises OnChange.
    bool ReplaceStep(int i, const TProgramStep& step);
    // Appends, copies and clears without events or renumbering (building a block).
    void AppendStep(const TProgramStep& step) { Steps_.push_back(step); }
    void Assign(const TZimraProgramBlock& other) { Steps_ = other.Steps_; }
    void ClearSteps() { Steps_.clear(); }

    // Inserts `step` at `index` (an index past the end appends) after OnCanInsert agreed,
    // shifting the jumps; mode 1 moves the jumps to the step that was at `index` onto the
    // new step, any other mode keeps them on it. Raises OnChange.
    bool InsertStep(int index, int mode, const TProgramStep& step);
    // Deletes step `index`, shifting the jumps behind it; jumps to the deleted step keep
    // their number. Raises OnChange.
    bool DeleteStep(int index);
    // Inserts a new step of the module: the catalogue's parameter count, everything else
    // zero or empty; its line is set by the next Renumber.
    bool NewStep(int index, int mode, uint16_t moduleId);
    // Inserts the snippet's steps at `index` in order, each one taking over the jumps to
    // the step it displaces, then renumbers the block. The snippet's own jumps are taken
    // as they stand.
    void InsertSnippet(int index, const TModuleArray& snippet);

    // Follows an insert or delete made in another block of the same task: shifts this
    // block's jumps and, for a block behind the edited one, its first step number. (The
    // caller says which: with empty blocks the position alone cannot tell.)
    void FollowTaskEdit(const TStepEdit& edit, bool behindEditedBlock);

    // The comment cut to 40 characters; a parameter as given. No events.
    bool SetComment(int i, const std::string& text);
    bool SetParam(int i, int paramIndex, int32_t value);

    // Lines become start, start + 1, ...; then FixRecipeMasks.
    void Renumber(int start);
    // Clears the recipe mask bits no parameter of the step's module can use.
    void FixRecipeMasks();
    // Rebuilds the jump labels from the steps' targets.
    void BuildJumpLabels();
    TJumpLabelList& Labels() { return Labels_; }
    const TJumpLabelList& Labels() const { return Labels_; }

    // After an edit through InsertStep, DeleteStep or ReplaceStep. An exception it throws
    // is caught and its message passed to OnMessage.
    std::function<void(TZimraProgramBlock&)> OnChange;
    // Asked before InsertStep; no handler accepts every step.
    std::function<bool(TZimraProgramBlock&, const TProgramStep&)> OnCanInsert;
    // The texts the window shows (an OnChange handler's failure).
    std::function<void(const std::string&)> OnMessage;

  private:
    void Changed();
    void Message(const std::string& text);

    TModuleArray Steps_;
    TJumpLabelList Labels_;
    int FirstNumber_ = 1;
};

}  // namespace ryvorn
