// SPDX-License-Identifier: MIT
#pragma once

#include "program/program_model_blocks.h"

namespace ryvorn {

// A task of the model: its blocks in program order.
class TPmcTask : public TProgramModelCollection {
  public:
    TPmcTask() : TProgramModelCollection(TPmKind::Task) {}

    TPmCodeBlock& Block(int i) const { return static_cast<TPmCodeBlock&>(Item(i)); }
    // Position + 1: the task's number.
    int Index() const override;
    void GetDisplayText(std::string& text) override;
    bool Compare(TProgramModelBase& other, std::vector<std::string>& log) override;
    // Also points the clones' jumps at the clones of their targets.
    std::unique_ptr<TProgramModelBase> Clone() const override;
    std::unique_ptr<TProgramModelBase> Extract(int index) override;
    void Insert(int index, std::unique_ptr<TProgramModelBase> child) override;

    // Building: appends the step to the current block when it accepts it, otherwise to a
    // new block of the kind the step starts. No events.
    void AddStep(const TProgramStep& step);
    void EndBuilding() { Current_ = nullptr; }
    void Clear() override {
        Current_ = nullptr;
        TProgramModelCollection::Clear();
    }

    // 1 + the steps of the blocks before `block` (hidden markers included).
    int StartNumberOf(const TPmCodeBlock& block) const;
    // The block whose steps include task step `number` (1-based), counting the markers an
    // opened block hides; null when none does.
    TPmCodeBlock* BlockAtStep(int number) const;
    // Highlights the block executing task step `stepIndex` (1-based) and its step;
    // announces each change.
    void ShowActiveStep(int stepIndex);
    // 1 + the steps of all blocks.
    int StepCount() const;
    // Gives every block's steps their lines from its start number.
    void RenumberBlocks();
    // Places every block's step list in the task's numbering (after blocks came, went
    // or hid their markers).
    void UpdateStartNumbers();
    // Lets every block but `edited` follow a one-step edit of `edited`.
    void FollowEdit(const TPmCodeBlock* edited, const TStepEdit& edit);
    // Lets every block but `except` follow `count` steps inserted or deleted at task
    // position `position` (a whole block is about to come or go).
    void FollowSteps(TStepEdit::Kind what, int position, int count, const TPmCodeBlock* except = nullptr);

  private:
    TPmCodeBlock* Current_ = nullptr;
};

// The program: its tasks, and the model it belongs to.
class TPmcProgram : public TProgramModelCollection {
  public:
    explicit TPmcProgram(TPmModel* model = nullptr)
        : TProgramModelCollection(TPmKind::Program), Model_(model) {}

    TPmModel* ProgramModel() const { return Model_; }
    TPmcTask& Task(int i) const { return static_cast<TPmcTask&>(Item(i)); }
    TPmcTask& AddTask();
    bool Compare(TProgramModelBase& other, std::vector<std::string>& log) override;

  private:
    TPmModel* Model_;
};

}  // namespace ryvorn
