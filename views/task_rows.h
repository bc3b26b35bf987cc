// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/modules/program_data.h"

namespace ryvorn {

// The interpreter's information record of one task, as the controller fills it:
//   value 0   the task's status word: bit 1 running, bit 2 wait request, bit 5 waiting;
//   value 1   the alarm: its kind in the top 4 bits, its code in the low 12 bits;
//   value 2   the step the task is at;
//   value 3   the module number of that step (an entry of the module definition table);
//   texts     target, actual, message.
struct TTaskInformation {
    static constexpr uint16_t RunningBit = 1u << 1;
    static constexpr uint16_t WaitRequestBit = 1u << 2;
    static constexpr uint16_t WaitingBit = 1u << 5;

    uint8_t Task = 0;
    uint16_t Status = 0;
    uint8_t AlarmKind = 0;
    uint16_t AlarmCode = 0;
    uint16_t Step = 0;
    uint16_t Module = 0;
    std::string Target, Actual, Message;

    static TTaskInformation From(const TInterpreterInformation& record);
};

// "NONE", "MODULE", "INDICATOR", "COMMUNIC.", "PROGRAM", "RECIPE"; a kind other than 0
// is followed by " Code: " and the code. A kind the list does not know shows its number.
std::string AlarmText(uint8_t kind, uint16_t code);
// The short name of a step module, empty for a number the table does not hold.
std::string TaskModuleName(uint16_t module);

// One row of the task list.
class TControlTask {
  public:
    static constexpr size_t ColumnCount = 12;
    using TCells = std::array<std::string, ColumnCount>;

    explicit TControlTask(uint8_t task) : Task_(task) {}

    // True when a value the row shows changed.
    bool SetSelections(uint8_t program, uint8_t recipe);
    bool ApplyInformation(const TTaskInformation& information);

    uint8_t Task() const { return Task_; }
    uint8_t ProgramSelection() const { return Program_; }
    uint8_t RecipeSelection() const { return Recipe_; }
    uint16_t Step() const { return Step_; }
    bool Running() const { return Running_; }
    bool WaitRequest() const { return WaitRequest_; }
    bool Waiting() const { return Waiting_; }

    // "Task", "Prog", "Recipe", "Step", "Module", "Message", "Target", "Actual", "Alarm",
    // "R", "WR", "W": the task number, program + 1, recipe + 1, the step; the module,
    // message, target, actual and alarm while running, "-" otherwise. The last three
    // columns are painted (FlagColumn), not written.
    TCells Cells() const;
    // The state a painted column shows, for columns 9 to 11.
    bool FlagColumn(size_t column) const;

  private:
    uint8_t Task_;
    uint8_t Program_ = 0;
    uint8_t Recipe_ = 0;
    uint16_t Step_ = 0;
    bool Running_ = false;
    bool WaitRequest_ = false;
    bool Waiting_ = false;
    std::string Module_, Message_, Target_, Actual_, Alarm_;
};

// The rows of the task list, one per task in task order. UpdateCount grows with every
// change of a row, so a reader (the program debugger) can tell new state from old.
class TControlTasks {
  public:
    static const std::array<const char*, TControlTask::ColumnCount>& Columns();
    static constexpr const char* Legend = "R = Running, Wr = Wait request, W = Waiting";

    // The counts of an Info and the selections of every task (a QuerySelect of each): when
    // the number of rows equals the task count the rows take the selections, otherwise the
    // rows are made anew. True when the rows were made anew.
    bool Build(uint32_t programCount, uint32_t recipeCount,
               const std::vector<std::pair<uint8_t, uint8_t>>& selections);
    // The row of the record's task takes it; the index of the row when it changed.
    std::optional<size_t> ApplyInformation(const TTaskInformation& information);

    // A row's program and recipe selection as the operator chose it; true when it changed.
    bool SetSelections(size_t row, uint8_t program, uint8_t recipe);

    size_t Count() const { return Rows_.size(); }
    const TControlTask& Row(size_t index) const { return Rows_.at(index); }
    uint32_t ProgramCount() const { return ProgramCount_; }
    uint32_t RecipeCount() const { return RecipeCount_; }
    uint64_t UpdateCount() const { return UpdateCount_; }
    void Clear();

  private:
    std::vector<TControlTask> Rows_;
    uint32_t ProgramCount_ = 0;
    uint32_t RecipeCount_ = 0;
    uint64_t UpdateCount_ = 0;
};

// Which task actions the selected row allows (all off without a selected row).
struct TTaskActions {
    bool SelectProgram = false;
    bool SelectRecipe = false;
    bool Select = false;
    bool Start = false;
    bool Stop = false;
    bool Wait = false;
    bool operator==(const TTaskActions&) const = default;
};
TTaskActions TaskActionsFor(const TControlTask* selected, uint32_t programCount);

// The command words of "Start", "Stop" and "Wait".
enum class TTaskCommand : uint16_t { Start = 1, Stop = 2, Wait = 3 };
inline uint16_t CommandMaskOf(uint8_t task) { return static_cast<uint16_t>(1u << (task & 15)); }

// The "Select Program" and "Select Recipe" questions and the answer typed.
struct TSelectQuestion {
    std::string Caption;  // "Select program"
    std::string Prompt;   // "Enter program number, [1..5]"
};
TSelectQuestion ProgramQuestion(uint32_t programCount);
TSelectQuestion RecipeQuestion(uint32_t recipeCount);
struct TSelectAnswer {
    enum TOutcome { NotANumber, OutOfRange, Valid } Outcome = NotANumber;
    int Number = 0;       // as typed
    std::string Message;  // the range message for OutOfRange
};
// A text that is not a number does nothing; a number outside 1..count gives the range
// message; a valid number is the new selection + 1.
TSelectAnswer CheckProgramAnswer(const std::string& text, uint32_t programCount);
TSelectAnswer CheckRecipeAnswer(const std::string& text, uint32_t recipeCount);

}  // namespace ryvorn
