// SPDX-License-Identifier: MIT
// Comparing a program read from a controller with the stored one: one case per kind of
// difference, with the messages the Program Builder lists.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/catalogue/module_catalogue.h"
#include "program/pm_model.h"
#include "program/program_document.h"
#include "program/program_model_helper.h"
#include "tests/program/file_fixtures.h"

namespace ryvorn {
namespace {

using testing::Step;

// Task 1: the function block "Fill" (FB BEGIN, DOSE, FB END) and a code block (TIMER,
// OUTPUT).
void Stored(TZimraProgram& doc, int tasks = kProgramTaskFiles) {
    // Task 0 gets the five steps that both the stored and the read document start from; with the
    // default count every other task stays empty, and a smaller count is how the fewer-tasks case
    // shrinks the read side.
    doc.SetTaskCount(tasks);
    auto& task = doc.Task(0);
    task.SetStepCount(5);
    task.SetStep(0, Step(77, {}, "Fill"));
    task.SetStep(1, Step(4, {{2, 1}}));
    task.SetStep(2, Step(78));
    task.SetStep(3, Step(3, {{3, 100}}));
    task.SetStep(4, Step(2, {{3, 201}}));
}

// Edits a step of task 0 in place in the transfer record's lines; at() throws std::out_of_range
// for a step the document does not have.
TProgramStep& At(TZimraProgram& doc, int step) { return doc.Task(0).TransferRecord().Lines.at(step); }

TEST(ProgramCompare, ListsEachKindOfDifference) {
    struct Case {
        const char* What;
        std::function<void(TZimraProgram&)> Change;
        std::vector<std::string> Messages;
    };
    const std::vector<Case> cases = {
        {"the same program, read without comments", [](TZimraProgram& d) { At(d, 0).Comment.clear(); }, {}},
        {"a parameter",
         [](TZimraProgram& d) { At(d, 3).Params[3] = 250; },
         {"Code Block 1, Line 0, Module      TIMER, Parameter Delay On differs read:250, stored:100"}},
        {"a marker's parameter",
         [](TZimraProgram& d) { At(d, 0).Params[2] = 1; },
         {"      Fill, Line 0, Module   FB BEGIN, Parameter Enable differs read:1, stored:0"}},
        {"a recipe mask, alone",
         [](TZimraProgram& d) { At(d, 4).RecipeMask = 2; },
         {"Code Block 1, line 1, different number of recipe parameters"}},
        {"an option mask and a parameter",
         [](TZimraProgram& d) {
             At(d, 4).OptionMask = 8;
             At(d, 4).Params[3] = 7;
         },
         {"Code Block 1, line 1, different number of [Option] parameters",
          "Code Block 1, Line 1, Module     OUTPUT, Parameter Output 1 differs read:7, stored:201"}},
        {"a module, whose parameters are then not compared",
         [](TZimraProgram& d) {
             // Step 4 becomes module 0, which the message names END; because the module differs,
             // its changed parameter gives no second message.
             At(d, 4) = Step(0, {{3, 9}});
         },
         {"Code Block 1, line 2, module type differce, read ID:END, stored:OUTPUT"}},
        {"a step more",
         [](TZimraProgram& d) { d.Task(0).TransferRecord().Lines.push_back(Step(3)); },
         {"Task 1, block Code Block 1, nr of modules differs, read:3, stored:2"}},
        {"a block more",
         [](TZimraProgram& d) {
             // An extra FB BEGIN and FB END pair adds an unnamed function block with no steps, so
             // the read task has three blocks against two.
             d.Task(0).TransferRecord().Lines.push_back(Step(77));
             d.Task(0).TransferRecord().Lines.push_back(Step(78));
         },
         {"Task 1, number of blocks differs, stored:2, read: 3",
          "Task 1, readed block Function Block:  1 not found in stored program"}},
        {"a block of another kind, and one block less",
         [](TZimraProgram& d) {
             // Removing steps 0 to 2 drops the whole Fill block, so the read task's first block is
             // the code block and is compared against the stored function block.
             d.Task(0).TransferRecord().Lines.erase(d.Task(0).TransferRecord().Lines.begin(),
                                                    d.Task(0).TransferRecord().Lines.begin() + 3);
         },
         {"Task 1, number of blocks differs, stored:2, read: 1",
          "Task 1, block 1, type differs, read:Code Block, stored:Function Block: ",
          "Task 1, stored block Code Block 1 not found in readed program"}},
        {"fewer tasks",
         [](TZimraProgram& d) { Stored(d, 3); },
         {"Number of tasks in program differs, read:3 stored:16"}},
        {"a difference in the second task",
         [](TZimraProgram& d) {
             // Task 1 of the stored document is empty, so one step here is a whole extra code
             // block on the read side.
             d.Task(1).SetStepCount(1);
             d.Task(1).SetStep(0, Step(3));
         },
         {"Task 2, number of blocks differs, stored:0, read: 1",
          "Task 2, readed block Code Block 2 not found in stored program"}},
    };
    // Every case runs twice, first with the stored Fill block closed and then with it opened, and
    // must give the same log both times.
    for (bool open : {false, true}) {
        for (const Case& c : cases) {
            TPmModel stored, read;
            TZimraProgram storedDoc, readDoc;
            Stored(storedDoc);
            Stored(readDoc);
            c.Change(readDoc);
            TProgramModelHelper helper;
            // Each document is turned into its own model, with an empty folder name.
            helper.Load("", stored, storedDoc);
            helper.Load("", read, readDoc);
            // An opened stored block is compared with its markers and stays open.
            auto& fill = dynamic_cast<TPmFunctionBlock&>(stored.Program().Task(0).Block(0));
            if (open) fill.SetEditState(1);
            std::vector<std::string> log;
            // Compare must return true exactly when the expected log is empty.
            EXPECT_EQ(stored.Program().Compare(read.Program(), log), c.Messages.empty()) << c.What;
            EXPECT_EQ(log, c.Messages) << c.What << (open ? " (open)" : "");
            // HasTags tells the two states apart after Compare: true for the closed block, false
            // for the opened one.
            EXPECT_EQ(fill.HasTags(), !open) << c.What;
        }
    }
}

// The program-level Compare catches an exception from a task's Compare, logs it as one message
// quoting what() and returns false.
TEST(ProgramCompare, AFailureEndsTheComparisonWithOneMessage) {
    // A task that is not a task on the read side cannot be compared as one.
    struct Failing : TPmcTask {
        // Throws on every call, so the program-level Compare has to deal with the exception.
        bool Compare(TProgramModelBase&, std::vector<std::string>&) override {
            throw std::runtime_error("broken");
        }
    };
    TPmModel stored, read;
    stored.Program().Add(std::make_unique<Failing>());
    // The read program gets an ordinary task; the [broken] text in the expected message shows that
    // the comparison reached the failing task's Compare.
    read.Program().AddTask();
    std::vector<std::string> log;
    EXPECT_FALSE(stored.Program().Compare(read.Program(), log));
    EXPECT_EQ(log,
              std::vector<std::string>{"Compare readed en stored program failed, error message [broken]"});
}

}  // namespace
}  // namespace ryvorn
