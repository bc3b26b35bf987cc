// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/modules/program_data.h"
#include "program/recipe_file.h"

namespace ryvorn {

using TRecipeValues = std::vector<int32_t>;

// The base name (no extension) of the recipe file of task `taskNumber` (1-based) and
// recipe `recipeNumber` in the folder `prefix`: prefix + "TR-<task>-1-<recipe>".
std::string RecipeFileBase(const std::string& prefix, int taskNumber, int recipeNumber);

// One recipe value: the parameter `ParamIndex` of the program task's step at `StepIndex`
// (valid while that program is unchanged).
struct TZimraRecipeItem {
    int StepIndex = 0;
    int ParamIndex = 0;
    int32_t Value = 0;

    bool operator==(const TZimraRecipeItem&) const = default;
};

// The recipe of one task: its items in program order, and the reserved bytes its file
// carries.
class TZimraRecipeTask {
  public:
    explicit TZimraRecipeTask(int taskIndex = 0) : TaskIndex(taskIndex) {}

    int TaskIndex = 0;  // 0-based
    TRecipeReserved Reserved{};

    int ItemCount() const { return static_cast<int>(Items_.size()); }
    TZimraRecipeItem& Item(int i) { return Items_.at(static_cast<size_t>(i)); }
    const TZimraRecipeItem& Item(int i) const { return Items_.at(static_cast<size_t>(i)); }
    const std::vector<TZimraRecipeItem>& Items() const { return Items_; }
    void AddItem(int stepIndex, int paramIndex) { Items_.push_back({stepIndex, paramIndex, 0}); }
    void ClearItems() { Items_.clear(); }

    // Reads base + ".RCP" of either version into the items by position; items beyond the
    // file's values keep theirs. False, nothing changed, when there is no file;
    // EProgramFileError for a corrupt one.
    bool LoadFromFile(const std::string& base);
    // Writes base + ".RCP" (one value per item); std::runtime_error when it fails.
    void SaveToFile(const std::string& base) const;

    // The record the controller's recipe transfer sends: task number, flash byte 1 (the
    // transfer may set the recipe number there), the values in item order.
    void ToTransferRecord(TSbcRecipe& record) const;
    // Takes the controller's values for every index both sides have; true only when the
    // controller sent exactly as many values as there are items.
    bool FromTransferValues(const TSbcRecipe& record);

  private:
    std::vector<TZimraRecipeItem> Items_;
};

// The recipe of a program: one task recipe per program task, stored per task under the
// recipe number.
class TZimraRecipe {
  public:
    int Count() const { return static_cast<int>(Tasks_.size()); }
    TZimraRecipeTask& Task(int i) { return Tasks_.at(static_cast<size_t>(i)); }
    const TZimraRecipeTask& Task(int i) const { return Tasks_.at(static_cast<size_t>(i)); }
    void Clear() { Tasks_.clear(); }
    // A different count replaces the tasks by n empty ones (indices 0..n-1); the same
    // count keeps them.
    void SetTaskCount(int n);
    // Adds an empty task recipe with the next index.
    TZimraRecipeTask& AddTask();

    int RecipeNumber() const { return RecipeNumber_; }
    void SetRecipeNumber(int number) { RecipeNumber_ = number; }

    // Loads each task's recipe file from the folder; how many were read.
    int LoadFromDir(const std::string& prefix);
    void SaveToDir(const std::string& prefix) const;

    // Keeps the values of every task, by position, across a rebuild of the items.
    void SaveValues();
    void RestoreValues();

  private:
    std::vector<TZimraRecipeTask> Tasks_;
    std::vector<TRecipeValues> Saved_;
    int RecipeNumber_ = 1;
};

}  // namespace ryvorn
