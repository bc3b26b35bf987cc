// SPDX-License-Identifier: MIT
#include "program/recipe_document.h"

#include <algorithm>
#include <cstdio>

namespace ryvorn {

std::string RecipeFileBase(const std::string& prefix, int taskNumber, int recipeNumber) {
    // Task 3 of recipe 7 gives prefix + "TR-3-1-7"; snprintf truncates to the 48-byte buffer
    // rather than writing past it.
    char name[48];
    std::snprintf(name, sizeof name, "TR-%d-1-%d", taskNumber, recipeNumber);
    return prefix + name;
}

bool TZimraRecipeTask::LoadFromFile(const std::string& base) {
    const auto content = ReadRecipeFile(base);
    if (!content) return false;
    // Only a version 3 file replaces Reserved; after a version 1 file the task keeps the reserved
    // bytes it already had.
    if (content->Version == 3) Reserved = content->Reserved;
    // Values are copied by position up to the shorter side: 5 items and 3 values update the first
    // 3 items, and values beyond the items are dropped.
    const size_t n = std::min(Items_.size(), content->Values.size());
    for (size_t i = 0; i < n; ++i) Items_[i].Value = content->Values[i];
    return true;
}

void TZimraRecipeTask::SaveToFile(const std::string& base) const {
    TRecipeValues values;
    // One value per item in item order, with the task's Reserved bytes, so a version 1 file read
    // earlier is written back in the version 3 layout.
    for (const auto& item : Items_) values.push_back(item.Value);
    WriteRecipeFile(base, Reserved, values);
}

void TZimraRecipeTask::ToTransferRecord(TSbcRecipe& record) const {
    // The 0-based task index is narrowed to a single byte for the record.
    record.Recipe = static_cast<uint8_t>(TaskIndex);
    record.SecondNumber = 1;
    // Clearing first keeps a reused record from carrying values of an earlier task.
    record.Values.clear();
    for (const auto& item : Items_) record.Values.push_back(item.Value);
}

bool TZimraRecipeTask::FromTransferValues(const TSbcRecipe& record) {
    const size_t n = std::min(Items_.size(), record.Values.size());
    for (size_t i = 0; i < n; ++i) Items_[i].Value = record.Values[i];
    // The values are copied even when the counts differ; 4 items and 6 values update all 4 items
    // and return false.
    return record.Values.size() == Items_.size();
}

void TZimraRecipe::SetTaskCount(int n) {
    // An equal count returns early, so existing items and values survive; any other count discards
    // them all.
    if (n == Count()) return;
    Tasks_.clear();
    for (int i = 0; i < n; ++i) Tasks_.emplace_back(i);
}

// Count() is taken before the insert, so with 3 tasks the new one gets index 3.
TZimraRecipeTask& TZimraRecipe::AddTask() { return Tasks_.emplace_back(Count()); }

int TZimraRecipe::LoadFromDir(const std::string& prefix) {
    int loaded = 0;
    for (int i = 0; i < Count(); ++i)
        loaded += Tasks_[static_cast<size_t>(i)].LoadFromFile(RecipeFileBase(prefix, i + 1, RecipeNumber_));
    return loaded;
}

void TZimraRecipe::SaveToDir(const std::string& prefix) const {
    for (int i = 0; i < Count(); ++i)
        Tasks_[static_cast<size_t>(i)].SaveToFile(RecipeFileBase(prefix, i + 1, RecipeNumber_));
}

void TZimraRecipe::SaveValues() {
    // The snapshot holds one value list per task, in item order, for RestoreValues.
    Saved_.clear();
    for (const auto& task : Tasks_) {
        TRecipeValues values;
        for (const auto& item : task.Items()) values.push_back(item.Value);
        Saved_.push_back(std::move(values));
    }
}

void TZimraRecipe::RestoreValues() {
    const size_t tasks = std::min(Saved_.size(), Tasks_.size());
    for (size_t t = 0; t < tasks; ++t) {
        // Both tasks and items are limited to the shorter side: 3 saved values and 5 rebuilt items
        // restore the first 3, and the other 2 keep whatever they hold.
        const size_t n = std::min<size_t>(Saved_[t].size(), static_cast<size_t>(Tasks_[t].ItemCount()));
        for (size_t i = 0; i < n; ++i) Tasks_[t].Item(static_cast<int>(i)).Value = Saved_[t][i];
    }
}

}  // namespace ryvorn
