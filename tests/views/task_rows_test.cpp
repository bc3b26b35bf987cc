// SPDX-License-Identifier: MIT
#include "views/task_rows.h"

#include <gtest/gtest.h>

namespace ryvorn {
namespace {

// Record builds an interpreter record with Index as the task and Values in the order status,
// alarm, step, module; the three fixed texts come back as Target, Actual and Message.
TInterpreterInformation Record(uint8_t task, uint16_t status, uint16_t alarm, uint16_t step,
                               uint16_t module) {
    TInterpreterInformation record;
    record.Index = task;
    record.Values = {status, alarm, step, module};
    record.Texts = {"T 10", "A 9", "Dosing"};
    return record;
}

TEST(TaskRowsTest, TheInformationRecordFillsTheRowOfItsTask) {
    // The alarm word 0x2000 | 17 (0x2011) is expected to split into kind 2 and code 17, so the
    // kind sits above bit 12 and the code in the lower bits.
    const auto info = TTaskInformation::From(Record(1, 0x0002, 0x2000 | 17, 4, 1));
    EXPECT_EQ(info.Task, 1);
    EXPECT_EQ(info.AlarmKind, 2);
    EXPECT_EQ(info.AlarmCode, 17);
    EXPECT_EQ(info.Target, "T 10");
    EXPECT_EQ(info.Actual, "A 9");
    EXPECT_EQ(info.Message, "Dosing");

    TControlTasks tasks;
    // Each pair gives one row's program and recipe selection, and the number of pairs is the task
    // count: two rows here, so task 7 further down has none.
    tasks.Build(5, 2, {{0, 0}, {2, 1}});
    const uint64_t before = tasks.UpdateCount();
    // A record that changes a row returns that row's index and raises UpdateCount, which the views
    // use to redraw.
    EXPECT_EQ(tasks.ApplyInformation(info), 1u);
    EXPECT_GT(tasks.UpdateCount(), before);
    // The same record again changes nothing: the row is not redrawn.
    EXPECT_EQ(tasks.ApplyInformation(info), std::nullopt);
    const auto cells = tasks.Row(1).Cells();
    EXPECT_EQ(cells[0], "1");
    // The row was built with the pair {2, 1}, so its program and recipe show one-based as "3" and
    // "2".
    EXPECT_EQ(cells[1], "3");
    EXPECT_EQ(cells[2], "2");
    EXPECT_EQ(cells[3], "4");
    EXPECT_EQ(cells[4], TaskModuleName(1));
    EXPECT_FALSE(cells[4].empty());
    EXPECT_EQ(cells[5], "Dosing");
    // Cell 8 holds AlarmText of the record's kind 2 and code 17.
    EXPECT_EQ(cells[8], "INDICATOR Code: 17");
    EXPECT_TRUE(tasks.Row(1).FlagColumn(9));
    EXPECT_FALSE(tasks.Row(1).FlagColumn(10));
    // A task that is not running shows "-" for its texts.
    tasks.ApplyInformation(TTaskInformation::From(Record(1, 0, 0, 4, 1)));
    EXPECT_EQ(tasks.Row(1).Cells()[4], "-");
    EXPECT_EQ(tasks.Row(1).Cells()[8], "-");
    // A record of a task without a row is ignored.
    EXPECT_EQ(tasks.ApplyInformation(TTaskInformation::From(Record(7, 2, 0, 0, 0))), std::nullopt);
}

TEST(TaskRowsTest, AlarmTextsNameTheKindAndItsCode) {
    // Kind 0 drops the code; a kind without a name is printed as its number, as with 9.
    EXPECT_EQ(AlarmText(0, 5), "NONE");
    EXPECT_EQ(AlarmText(3, 12), "COMMUNIC. Code: 12");
    EXPECT_EQ(AlarmText(5, 0), "RECIPE Code: 0");
    EXPECT_EQ(AlarmText(9, 1), "9 Code: 1");
}

TEST(TaskRowsTest, RowsAreRemadeOnlyWhenTheTaskCountChanges) {
    TControlTasks tasks;
    // The first Build makes rows and returns true.
    EXPECT_TRUE(tasks.Build(3, 2, {{0, 0}, {1, 1}}));
    tasks.ApplyInformation(TTaskInformation::From(Record(0, 2, 0, 7, 1)));
    // Two pairs again: the rows stay, so Build returns false, and only the selections are taken
    // from the new pairs.
    EXPECT_FALSE(tasks.Build(3, 2, {{2, 1}, {1, 1}}));
    EXPECT_EQ(tasks.Row(0).ProgramSelection(), 2);
    EXPECT_EQ(tasks.Row(0).Step(), 7);  // kept with the row
    // One pair instead of two remakes the rows, so the step read earlier is lost.
    EXPECT_TRUE(tasks.Build(3, 2, {{0, 0}}));
    EXPECT_EQ(tasks.Row(0).Step(), 0);
    EXPECT_EQ(tasks.ProgramCount(), 3u);
}

TEST(TaskRowsTest, TheActionsFollowTheSelectedTasksState) {
    TControlTasks tasks;
    tasks.Build(5, 2, {{0, 0}});
    // Each call applies a fresh record with the given status to row 0, then asks for the actions
    // at a given program count.
    const auto with = [&](uint16_t status, uint32_t programs) {
        tasks.ApplyInformation(TTaskInformation::From(Record(0, status, 0, 0, 0)));
        return TaskActionsFor(&tasks.Row(0), programs);
    };
    // With no row selected, every action is off.
    EXPECT_EQ(TaskActionsFor(nullptr, 5), TTaskActions{});
    EXPECT_EQ(with(0, 5), (TTaskActions{true, true, true, true, false, false}));
    // With a single program, only the first action is turned off.
    EXPECT_EQ(with(0, 1), (TTaskActions{false, true, true, true, false, false}));
    EXPECT_EQ(with(0x0002, 5), (TTaskActions{false, false, false, false, true, true}));
    EXPECT_EQ(with(0x0006, 5), (TTaskActions{false, false, false, false, true, false}));
    // Adding bit 0x0020 to a running status turns on the fourth action and keeps the last two.
    EXPECT_EQ(with(0x0022, 5), (TTaskActions{false, false, false, true, true, true}));
}

TEST(TaskRowsTest, SelectionAnswersAreCheckedAgainstTheCounts) {
    EXPECT_EQ(ProgramQuestion(5).Prompt, "Enter program number, [1..5]");
    EXPECT_EQ(RecipeQuestion(3).Prompt, "Enter recipe number [1..3]");
    auto answer = CheckProgramAnswer("0", 5);
    EXPECT_EQ(answer.Outcome, TSelectAnswer::OutOfRange);
    EXPECT_EQ(answer.Message, "Program nr 0 not allowed, must be in range [1..5]");
    EXPECT_EQ(CheckRecipeAnswer("4", 3).Message, "Recipe nr 4 not allowed, must be in range [1..3]");
    // The spaces around the answer are trimmed, and the top of the range is allowed.
    EXPECT_EQ(CheckProgramAnswer(" 5 ", 5).Outcome, TSelectAnswer::Valid);
    EXPECT_EQ(CheckProgramAnswer("abc", 5).Outcome, TSelectAnswer::NotANumber);
    // An empty answer counts as not a number, not as out of range.
    EXPECT_EQ(CheckProgramAnswer("", 5).Outcome, TSelectAnswer::NotANumber);
    // The mask is 1 << 3.
    EXPECT_EQ(CommandMaskOf(3), 0x0008);
}

}  // namespace
}  // namespace ryvorn
