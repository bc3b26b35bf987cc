// SPDX-License-Identifier: MIT
// Recipes derived from the program's recipe masks, values kept by position across a
// rebuild, the transfer records, and the document-level rules of task counts and comments.
#include "program/recipe_document.h"

#include <gtest/gtest.h>

#include "program/program_document.h"
#include "tests/program/file_fixtures.h"

namespace ryvorn::testing {
namespace {

// TIMER (module 3): "Delay On" (parameter 3) in slot 1, "Delay Off" (parameter 4) in slot 2.
TProgramStep Timer(uint32_t mask, const std::string& comment = {}) {
    TProgramStep s;
    s.ModuleId = 3;
    s.ParamCount = 7;
    s.RecipeMask = mask;
    s.Comment = comment;
    return s;
}

std::vector<TZimraRecipeItem> ItemsOf(const TZimraRecipeTask& t) { return t.Items(); }

TEST(Recipe, ItemsFollowStepsThenParametersAndValuesStayByPosition) {
    TZimraProgram program;
    program.SetTaskCount(2);
    auto& steps = program.Task(0).TransferRecord().Lines;
    steps = {Timer(0b110), Timer(0), Timer(0b100), Timer(0b1 /* slot 0: none */)};
    TZimraRecipe recipe;
    program.BuildRecipe(recipe);
    ASSERT_EQ(recipe.Count(), 2);
    EXPECT_EQ(recipe.Task(1).TaskIndex, 1);
    EXPECT_EQ(ItemsOf(recipe.Task(0)), (std::vector<TZimraRecipeItem>{{0, 3, 0}, {0, 4, 0}, {2, 4, 0}}));
    recipe.Task(0).Item(0).Value = 10;
    recipe.Task(0).Item(1).Value = 20;
    recipe.Task(0).Item(2).Value = 30;

    // The second step gains a recipe parameter: the values keep their places, so the
    // ones after the new item move on by one.
    steps[1].RecipeMask = 0b010;
    program.BuildRecipe(recipe);
    EXPECT_EQ(ItemsOf(recipe.Task(0)),
              (std::vector<TZimraRecipeItem>{{0, 3, 10}, {0, 4, 20}, {1, 3, 30}, {2, 4, 0}}));
}

TEST(Recipe, TransferRecordsInBothDirections) {
    TZimraRecipeTask task(5);
    for (int i = 0; i < 3; ++i) task.AddItem(i, 3);
    task.Item(1).Value = -7;
    TSbcRecipe record;
    task.ToTransferRecord(record);
    EXPECT_EQ(record, (TSbcRecipe{5, 1, {0, -7, 0}}));

    struct Case {
        std::vector<int32_t> FromDevice;
        bool Exact;
        std::vector<int32_t> Values;
    };
    for (const auto& c : std::vector<Case>{
             {{1, 2, 3}, true, {1, 2, 3}}, {{4, 5}, false, {4, 5, 3}}, {{6, 7, 8, 9}, false, {6, 7, 8}}}) {
        EXPECT_EQ(task.FromTransferValues({5, 1, c.FromDevice}), c.Exact);
        std::vector<int32_t> values;
        for (const auto& item : task.Items()) values.push_back(item.Value);
        EXPECT_EQ(values, c.Values);
    }
}

TEST(ProgramDocument, TaskCountsCommentsAndTransferSteps) {
    TZimraProgram program;
    const int live = TZimraProgramTask::LiveCount();
    program.SetTaskCount(3);
    EXPECT_EQ(TZimraProgramTask::LiveCount(), live + 3);
    program.Task(1).TransferRecord().Lines = {Timer(0, "kept")};
    program.SetTaskCount(3);  // the same count keeps tasks and contents
    EXPECT_EQ(program.Task(1).GetStep(0).Comment, "kept");
    program.SetTaskCount(2);
    EXPECT_EQ(program.Task(1).StepCount(), 0);
    EXPECT_EQ(TZimraProgramTask::LiveCount(), live + 2);

    // A program read from the controller takes the stored comments by position.
    TZimraProgram stored;
    stored.SetTaskCount(2);
    stored.Task(0).TransferRecord().Lines = {Timer(0, "one"), Timer(0, "two"), Timer(0, "three")};
    TZimraProgram read;
    read.SetTaskCount(3);
    read.Task(0).TakeTransferSteps({1, 0, {Timer(0b10), Timer(0b100)}});
    read.Task(2).TakeTransferSteps({3, 0, {Timer(0)}});
    read.TakeComments(stored);
    EXPECT_EQ(read.Task(0).GetStep(0).Comment, "one");
    EXPECT_EQ(read.Task(0).GetStep(1).Comment, "two");
    EXPECT_EQ(read.Task(0).GetStep(1).RecipeMask, 0b100u);
    EXPECT_EQ(read.Task(2).GetStep(0).Comment, "");
}

TEST(ProgramDocument, FileNames) {
    EXPECT_EQ(ProgramFileBase("/p/", 12), "/p/TR-12-1");
    EXPECT_EQ(RecipeFileBase("/p/", 3, 20), "/p/TR-3-1-20");
}

}  // namespace
}  // namespace ryvorn::testing
