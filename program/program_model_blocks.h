// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "program/program_block.h"
#include "program/program_model_base.h"

namespace ryvorn {

class TPmcTask;
class TPmJumpBlock;

// A block of a task: a run of consecutive steps.
//
// Numbering: a block's steps carry task step numbers (1-based) in their jumps. The
// block's start number is 1 + the steps of the blocks before it, where a tagged block
// opened for editing still counts the tags it hides; so opening a block renumbers
// nothing, and the step list knows the number of its first step for its edits.
class TPmCodeBlock : public TProgramModelBase {
  public:
    explicit TPmCodeBlock(TPmKind kind);
    ~TPmCodeBlock() override;

    TZimraProgramBlock& Steps() { return Steps_; }
    const TZimraProgramBlock& Steps() const { return Steps_; }
    // False for jump blocks, whose one step is edited through JumpTo and Enable.
    bool Editable() const { return Editable_; }

    // The task holding the block, if any.
    TPmcTask* Task() const;
    // 1 + the steps before the block in its task; 1 outside a task.
    int StartNumber() const;
    // Steps the numbering counts that the list does not hold: the tags an opened block
    // hides, those before its first step and all of them.
    virtual int HiddenLeadingSteps() const { return 0; }
    virtual int HiddenSteps() const { return 0; }
    // Count and the hidden steps: how far the block reaches in the numbering.
    int NumberedCount() const { return Count() + HiddenSteps(); }

    uint8_t Active() const { return Active_; }
    // Active: drawn in yellow (debug mode); becoming inactive also clears the selected
    // step. Announced when it changes.
    void SetActive(uint8_t active);
    int SelectedStep() const { return SelectedStep_; }
    void SetSelectedStep(int step);

    int Index() const override;
    bool Compare(TProgramModelBase& other, std::vector<std::string>& log) override;
    std::unique_ptr<TProgramModelBase> Clone() const override;
    int Count() const override { return Steps_.Count(); }
    void Clear() override;

    virtual int GetEnable() const { return 0; }
    virtual void SetEnable(int value) { (void)value; }
    // Whether the step belongs to this block when a task is built step by step.
    virtual bool AcceptsStep(const TProgramStep& step) const;
    // Whether the editor may insert the step here (the step list's OnCanInsert).
    virtual bool CanInsert(const TProgramStep& step) const;
    // Sets a parameter of step `step` as the editor numbers it; false outside the block.
    virtual bool SetParam(int step, int param, int32_t value);
    // A new block: a unique title and the block's default steps.
    virtual void InitNew(TPmModel& model);
    // "Step: <index + 1>" (or the prefix), the comment when there is one, and the
    // module's short name; "Step: <index>, module not found" outside the block.
    virtual std::string StepText(int index, const std::string& prefix = {}) const;

    // Follows an insert or delete of one step elsewhere in the task (behind: the edit lies
    // before this block).
    void FollowTaskEdit(const TStepEdit& edit, bool behind);
    // Keeps the jumps of the steps the block hides on their steps across an edit of the task.
    virtual void ShiftHiddenSteps(const TStepEdit& edit) { (void)edit; }
    // Places the step list's first step in the task's numbering.
    void SetStartNumber(int start) { Steps_.SetFirstStepNumber(start + HiddenLeadingSteps()); }

  protected:
    TNodeColour NodeColour() const override;
    // Maps the editor's step index to the list's (an opened tagged block hides its
    // begin tag, which keeps its number).
    virtual int ListIndex(int step) const { return step; }
    // Copies what a clone takes over besides the title.
    virtual void CopyInto(TPmCodeBlock& clone) const;
    void SetEditable(bool editable) { Editable_ = editable; }

  private:
    friend class TPmJumpBlock;
    void StepsChanged();
    void StepsEdited(const TStepEdit& edit);

    TZimraProgramBlock Steps_;
    // The jump blocks whose JumpTo is this block: they lose it when the block is freed.
    std::vector<TPmJumpBlock*> Referrers_;
    bool Editable_ = true;
    uint8_t Active_ = 0;
    int SelectedStep_ = -1;
};

// A block of COMMENT steps; each step holds one line of 32 characters.
class TPmCommentBlock : public TPmCodeBlock {
  public:
    TPmCommentBlock() : TPmCodeBlock(TPmKind::Comment) {}
    std::vector<std::string> Lines() const;
    bool AcceptsStep(const TProgramStep& step) const override;
    void InitNew(TPmModel& model) override;
    void GetDisplayText(std::string& text) override;
};

// The text of a COMMENT step: parameters 2 to 9, four characters each, most significant
// byte first, up to the first zero byte.
std::string CommentLineOf(const TProgramStep& step);

class TPmModuleBlock : public TPmCodeBlock {
  public:
    TPmModuleBlock() : TPmCodeBlock(TPmKind::CodeBlock) {}
    bool AcceptsStep(const TProgramStep& step) const override;
    void GetDisplayText(std::string& text) override { text = Title(); }
};

// One JUMP step whose target is a block of the same task. The step's target number is
// derived from JumpTo when the program is saved.
class TPmJumpBlock : public TPmCodeBlock {
  public:
    TPmJumpBlock() : TPmCodeBlock(TPmKind::Jump) { SetEditable(false); }
    ~TPmJumpBlock() override;

    // The target while it is a block of this block's task; null otherwise.
    TPmCodeBlock* JumpTo() const;
    void SetJumpTo(TPmCodeBlock* target);

    // Parameter 3 of the JUMP step.
    int GetEnable() const override;
    void SetEnable(int value) override;
    bool AcceptsStep(const TProgramStep& step) const override;
    void InitNew(TPmModel& model) override;
    void GetDisplayText(std::string& text) override;

  protected:
    // The clone's step names the target by its start number and title; the clone itself
    // refers to no block (its task, if any, sets that).
    void CopyInto(TPmCodeBlock& clone) const override;

  private:
    friend class TPmCodeBlock;
    TPmCodeBlock* JumpTo_ = nullptr;
};

// A block between a begin and an end marker step. Opening it for editing hides the
// markers (they keep their numbers); closing it, saving or comparing puts them back.
class TPmTaggedBlock : public TPmCodeBlock {
  public:
    TPmTaggedBlock(TPmKind kind, uint16_t beginTag, uint16_t endTag);

    uint16_t BeginTag() const { return BeginTag_; }
    uint16_t EndTag() const { return EndTag_; }
    // The block has steps and the first is its begin marker.
    bool HasTags() const;
    // Hides the markers: the begin marker, and the last step only when it is the end
    // marker. The title is taken from the begin marker's comment.
    void RemoveTags();
    // Puts back the markers it hid, or new ones when it hid none (a new block), the
    // begin marker carrying the title as its comment.
    void AddTags();

    void SetTitle(const std::string& title) override;
    void SetEditState(uint8_t state) override;
    bool AcceptsStep(const TProgramStep& step) const override;
    bool CanInsert(const TProgramStep& step) const override;
    void InitNew(TPmModel& model) override;
    bool Compare(TProgramModelBase& other, std::vector<std::string>& log) override;
    int HiddenLeadingSteps() const override;
    int HiddenSteps() const override;
    void ShiftHiddenSteps(const TStepEdit& edit) override;

    const std::string& ExtraText() const { return ExtraText_; }
    // Observers answer the extra-text message with it.
    void SetExtraText(const std::string& text) { ExtraText_ = text; }

  protected:
    int ListIndex(int step) const override { return HasTags() ? step : step - HiddenLeadingSteps(); }
    void CopyInto(TPmCodeBlock& clone) const override;
    // Before the markers are hidden, and when they are back.
    virtual void TagsRemoving() {}
    virtual void TagsAdded() {}

  private:
    uint16_t BeginTag_;
    uint16_t EndTag_;
    uint8_t TagsAddedForCompare_ = 0;
    std::string ExtraText_;
    // The markers while hidden; none hidden before the block was first opened.
    bool TagsHidden_ = false;
    std::optional<TProgramStep> HiddenBegin_;
    std::optional<TProgramStep> HiddenEnd_;
};

class TPmSubRoutineBlock : public TPmTaggedBlock {
  public:
    TPmSubRoutineBlock();
    void GetDisplayText(std::string& text) override;
};

// A tagged block whose begin marker carries an enable parameter (parameter 2).
class TPmSmartBlock : public TPmTaggedBlock {
  public:
    using TPmTaggedBlock::TPmTaggedBlock;
    int GetEnable() const override;
    void SetEnable(int value) override;

  protected:
    void TagsRemoving() override { StoredEnable_ = GetEnable(); }
    void TagsAdded() override;
    void CopyInto(TPmCodeBlock& clone) const override;
    // "<prefix><title>\rEnable: <n> <extra text>", the extra text asked of the observers.
    void SmartDisplayText(const char* prefix, std::string& text);

  private:
    int32_t StoredEnable_ = 0;
};

class TPmFunctionBlock : public TPmSmartBlock {
  public:
    TPmFunctionBlock();
    void GetDisplayText(std::string& text) override { SmartDisplayText("FB: ", text); }
};

class TPmAtomicBlock : public TPmSmartBlock {
  public:
    TPmAtomicBlock();
    void GetDisplayText(std::string& text) override { SmartDisplayText("Atomic: ", text); }
};

// The block kind a task's step list starts when a step does not fit the current block.
TPmKind BlockKindForStep(uint16_t moduleId);
std::unique_ptr<TPmCodeBlock> CreateBlock(TPmKind kind);

}  // namespace ryvorn
