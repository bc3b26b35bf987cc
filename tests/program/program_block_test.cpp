// SPDX-License-Identifier: MIT
// Step-list editing: every kind of jump stays on the step it named across inserts and
// deletes (the documented cases, the boundary rows, and random programs checked step by
// step against the steps' identities), jump labels, snippets and recipe masks.
#include "program/program_block.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

#include "tests/program/file_fixtures.h"

namespace ryvorn::testing {
namespace {

TProgramStep Step(uint16_t id, int32_t p2 = 0, const std::string& comment = {}) {
    TProgramStep s;
    s.ModuleId = id;
    s.ParamCount = 4;
    s.Params[2] = p2;
    s.Comment = comment;
    return s;
}

TZimraProgramBlock BlockOf(int count) {
    TZimraProgramBlock block;
    for (int i = 0; i < count; ++i) block.AppendStep(Step(3, 0, "s" + std::to_string(i + 1)));
    block.Renumber(0);
    return block;
}

// The documented cases: one jump placed at a row, one edit, the parameter after it.
TEST(ProgramBlock, JumpsFollowTheDocumentedEdits) {
    struct Case {
        const char* What;
        uint16_t Module;
        int Row;  // 0-based row of the jump
        int32_t Before;
        bool Insert;
        int Index;
        int Mode;
        int32_t After;
    };
    const std::vector<Case> cases = {
        {"delete 5: jump to 7", 1, 0, 7, false, 4, 0, 6},
        {"delete 5: jump to 5 keeps its number", 1, 0, 5, false, 4, 0, 5},
        {"delete 5: jump to 3", 1, 0, 3, false, 4, 0, 3},
        {"delete 5: branch at line 9 offset -6", 21, 9, -6, false, 4, 0, -5},
        {"insert at 4 mode 0: jump to 5", 1, 0, 5, true, 4, 0, 6},
        {"insert at 4 mode 1: jump to 5", 1, 0, 5, true, 4, 1, 5},
        {"reset to 9 after insert at 0", 24, 5, 9, true, 0, 0, 10},
        {"subroutine to 2 after delete 1", 52, 5, 2, false, 0, 0, 1},
        {"no target stays none on insert", 1, 3, 0, true, 0, 0, 0},
        {"no target stays none on delete", 52, 3, 0, false, 0, 0, 0},
        // Boundary rows of a branch: its own row and the row after it.
        {"mode 1 insert at the branch's own row, backwards", 21, 6, -3, true, 6, 1, -4},
        {"mode 1 insert at the branch's own row, forwards", 21, 6, 2, true, 6, 1, 2},
        {"mode 0 insert just after the branch, forwards", 21, 6, 2, true, 7, 0, 3},
        {"mode 0 insert before a backward target's row", 21, 6, -3, true, 4, 0, -4},
        {"mode 0 insert at a backward target's row", 21, 6, -3, true, 3, 0, -3},
        {"delete the branch's target, backwards: the number stays", 21, 6, -3, false, 3, 0, -2},
        {"delete the row before the branch", 21, 6, -3, false, 5, 0, -2},
        {"delete the branch's target, forwards", 21, 6, 2, false, 8, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TZimraProgramBlock block = BlockOf(12);
        block.ReplaceStep(c.Row, Step(c.Module, c.Before, "jump"));
        const bool done =
            c.Insert ? block.InsertStep(c.Index, c.Mode, Step(3, 0, "new")) : block.DeleteStep(c.Index);
        ASSERT_TRUE(done);
        const int row = c.Row + (c.Insert ? (c.Row >= c.Index) : -(c.Row > c.Index));
        EXPECT_EQ(block.GetStep(row).Comment, "jump");
        EXPECT_EQ(block.GetStep(row).Params[2], c.After);
    }
}

// Indexed jumps hold their targets in all sixteen "Step n" parameters (3 to 18); the
// "Enable" input behind them is no target and stays.
TEST(ProgramBlock, IndexedJumpsShiftEveryStepParameterAndNothingElse) {
    for (uint16_t module : {kModuleJumpIndex, kModuleJsrIndex}) {
        TZimraProgramBlock block = BlockOf(20);
        TProgramStep s = Step(module);
        s.ParamCount = 20;
        s.Params[2] = 15;  // the index value, no target
        for (int p = 3; p <= 18; ++p) s.Params[static_cast<size_t>(p)] = p;
        s.Params[18] = 19;
        s.Params[19] = 17;  // Enable
        s.Params[5] = 0;    // an unused entry
        block.ReplaceStep(0, s);
        block.InsertStep(9, 0, Step(3));
        const TProgramStep& after = block.Steps()[0];
        EXPECT_EQ(after.Params[2], 15);
        EXPECT_EQ(after.Params[4], 4);
        EXPECT_EQ(after.Params[5], 0);
        EXPECT_EQ(after.Params[9], 9);
        EXPECT_EQ(after.Params[10], 11);
        EXPECT_EQ(after.Params[18], 20);
        EXPECT_EQ(after.Params[19], 17);
    }
}

TEST(ProgramBlock, EditsOutsideTheBlockAndRefusedInsertsChangeNothing) {
    TZimraProgramBlock block = BlockOf(3);
    int changes = 0;
    block.OnChange = [&](TZimraProgramBlock&) { ++changes; };
    EXPECT_FALSE(block.DeleteStep(3));
    EXPECT_FALSE(block.DeleteStep(-1));
    EXPECT_FALSE(block.InsertStep(-1, 0, Step(3)));
    EXPECT_FALSE(block.ReplaceStep(5, Step(3)));
    block.OnCanInsert = [](TZimraProgramBlock&, const TProgramStep& s) {
        return s.ModuleId != kModuleSubroutine;
    };
    EXPECT_FALSE(block.InsertStep(0, 0, Step(kModuleSubroutine)));
    EXPECT_EQ(changes, 0);
    // An index past the end appends; a failing handler is reported, not thrown on.
    std::string shown;
    block.OnMessage = [&](const std::string& m) { shown = m; };
    block.OnChange = [](TZimraProgramBlock&) { throw std::runtime_error("view failed"); };
    EXPECT_TRUE(block.InsertStep(99, 0, Step(3, 0, "last")));
    EXPECT_EQ(block.LastStep()->Comment, "last");
    EXPECT_EQ(shown, "view failed");
    // The only step deleted leaves an empty block.
    TZimraProgramBlock one = BlockOf(1);
    EXPECT_TRUE(one.DeleteStep(0));
    EXPECT_EQ(one.Count(), 0);
    EXPECT_FALSE(one.LastStep());
}

TEST(ProgramBlock, NewStepSnippetAndRenumber) {
    TZimraProgramBlock block = BlockOf(4);
    block.ReplaceStep(3, Step(kModuleJump, 3, "to s3"));
    ASSERT_TRUE(block.NewStep(2, 0, 3));  // TIMER: seven parameters
    EXPECT_EQ(block.GetStep(2).ParamCount, 7);
    EXPECT_EQ(block.GetStep(4).Params[2], 4);  // still at s3
    // A snippet with a jump of its own, inserted at s3's row: the jump to s3 moves to the
    // snippet's first step, the snippet's jump stays as written.
    block.InsertSnippet(3, {Step(3, 0, "a"), Step(kModuleJump, 1, "b")});
    std::vector<std::string> comments;
    for (const auto& s : block.Steps()) comments.push_back(s.Comment);
    EXPECT_EQ(comments, (std::vector<std::string>{"s1", "s2", "", "a", "b", "s3", "to s3"}));
    EXPECT_EQ(block.GetStep(6).Params[2], 4);
    EXPECT_EQ(block.GetStep(4).Params[2], 1);
    for (int i = 0; i < block.Count(); ++i) EXPECT_EQ(block.GetStep(i).Line, i);
    EXPECT_TRUE(block.SetComment(0, std::string(50, 'c')));
    EXPECT_EQ(block.GetStep(0).Comment.size(), 40u);
}

TEST(ProgramBlock, RecipeMasksKeepOnlyTheSlotsTheModuleHas) {
    TZimraProgramBlock block;
    TProgramStep timer = Step(3);  // TIMER: slot 1 at parameter 3, slot 2 at parameter 4
    timer.ParamCount = 7;
    timer.RecipeMask = 0xFFFFFFFF;
    TProgramStep shortTimer = timer;
    shortTimer.ParamCount = 4;  // parameter 4 not meaningful
    TProgramStep unknown = Step(200);
    unknown.RecipeMask = 0x30;
    block.AppendStep(timer);
    block.AppendStep(shortTimer);
    block.AppendStep(unknown);
    block.FixRecipeMasks();
    EXPECT_EQ(block.GetStep(0).RecipeMask, 0b110u);
    EXPECT_EQ(block.GetStep(1).RecipeMask, 0b010u);
    EXPECT_EQ(block.GetStep(2).RecipeMask, 0x30u);
}

TEST(JumpLabels, LabelsByTargetWithTheFirstPrefix) {
    TZimraProgramBlock block = BlockOf(12);
    block.ReplaceStep(0, Step(kModuleJump, 9));
    block.ReplaceStep(1, Step(kModuleBranch, 1));  // from step 2 on by 1: step 3
    block.ReplaceStep(2, Step(kModuleReset, 9));   // already a "J" target
    block.ReplaceStep(3, Step(kModuleSubroutine, 11));
    block.ReplaceStep(4, Step(kModuleJump, 0));  // no target
    TProgramStep index = Step(kModuleJsrIndex);
    index.ParamCount = 20;
    index.Params[3] = 7;
    index.Params[18] = 12;
    block.ReplaceStep(5, index);
    block.BuildJumpLabels();
    const auto& labels = block.Labels();
    std::vector<TJumpLabel> all;
    for (int i = 0; i < labels.Count(); ++i) all.push_back(labels.Item(i));
    EXPECT_EQ(all, (std::vector<TJumpLabel>{{3, "B"}, {7, "S"}, {9, "J"}, {11, "S"}, {12, "S"}}));
    EXPECT_EQ(labels.LabelText(9), "J003");
    EXPECT_EQ(labels.LabelText(3), "B001");
    EXPECT_EQ(labels.LabelText(5), "5");
    EXPECT_EQ(labels.LabelText(0), "-");
    EXPECT_EQ(labels.LabelText(5, true), "");
    // In a later block the numbers are the task's: a branch counts from its task row.
    block.SetFirstStepNumber(21);
    block.BuildJumpLabels();
    EXPECT_EQ(block.Labels().Item(0).Target, 7);
    EXPECT_EQ(block.Labels().LabelText(23), "B005");
}

// ---- Random programs ----

// The parameters that hold targets, as the catalogue names them ("Step", "Step n").
std::vector<int> TargetParams(uint16_t module) {
    switch (module) {
        case kModuleJump:
        case kModuleBranch:
        case kModuleReset:
        case kModuleSubroutine: return {2};
        case kModuleJumpIndex:
        case kModuleJsrIndex: {
            std::vector<int> all;
            for (int p = 3; p <= 18; ++p) all.push_back(p);
            return all;
        }
        default: return {};
    }
}

struct Task {
    std::vector<TZimraProgramBlock> Blocks;

    std::vector<TProgramStep> All() const {
        std::vector<TProgramStep> all;
        for (const auto& b : Blocks) all.insert(all.end(), b.Steps().begin(), b.Steps().end());
        return all;
    }
};

// What each jump names: per (step identity, parameter) the identity of the target step,
// "none" for a cleared absolute target, nothing when it lies outside the task.
using Targets = std::map<std::pair<std::string, int>, std::optional<std::string>>;

int64_t Target(const TProgramStep& s, size_t position, int p) {
    const int64_t value = s.Params[static_cast<size_t>(p)];
    return s.ModuleId == kModuleBranch ? static_cast<int64_t>(position) + 1 + value : value;
}

Targets Resolve(const std::vector<TProgramStep>& all) {
    Targets t;
    for (size_t a = 0; a < all.size(); ++a) {
        for (int p : TargetParams(all[a].ModuleId)) {
            const int64_t number = Target(all[a], a, p);
            std::optional<std::string> named;
            if (number == 0 && all[a].ModuleId != kModuleBranch)
                named = "none";
            else if (number >= 1 && number <= static_cast<int64_t>(all.size()))
                named = all[static_cast<size_t>(number - 1)].Comment;
            t[{all[a].Comment, p}] = named;
        }
    }
    return t;
}

TProgramStep RandomStep(std::mt19937& rng, const std::string& identity, int taskSize) {
    static const uint16_t kModules[] = {
        kModuleJump, kModuleBranch, kModuleReset, kModuleSubroutine, kModuleJumpIndex, kModuleJsrIndex,
        3,           kModuleComment};
    TProgramStep s;
    s.ModuleId = kModules[rng() % std::size(kModules)];
    s.ParamCount = 20;
    s.Comment = identity;
    for (auto& p : s.Params) p = static_cast<int32_t>(rng() % 50) - 10;
    // Mostly targets inside the task, now and then a cleared one.
    for (int p : TargetParams(s.ModuleId)) {
        s.Params[static_cast<size_t>(p)] = rng() % 8 == 0 ? 0 : static_cast<int32_t>(1 + rng() % taskSize);
    }
    return s;
}

TEST(ProgramBlockProperty, EveryJumpKeepsItsStepAcrossRandomEdits) {
    std::mt19937 rng(20240521);
    int next = 0;
    for (int iteration = 0; iteration < 300; ++iteration) {
        const int size = 2 + static_cast<int>(rng() % 30);
        // The task cut into one to three blocks.
        Task task;
        const int blockCount = 1 + static_cast<int>(rng() % 3);
        std::vector<TProgramStep> steps;
        for (int i = 0; i < size; ++i) steps.push_back(RandomStep(rng, "id" + std::to_string(next++), size));
        for (auto& s : steps) {
            if (s.ModuleId == kModuleBranch) {
                const auto at = static_cast<int32_t>(&s - steps.data());
                s.Params[2] = static_cast<int32_t>(1 + rng() % size) - (at + 1);
            }
        }
        int first = 1;
        for (int b = 0; b < blockCount; ++b) {
            TZimraProgramBlock block;
            block.SetFirstStepNumber(first);
            const int end =
                b + 1 == blockCount ? size : std::min(size, first - 1 + static_cast<int>(rng() % 12));
            for (int i = first - 1; i < end; ++i) block.AppendStep(steps[static_cast<size_t>(i)]);
            first += block.Count();
            task.Blocks.push_back(std::move(block));
        }
        for (int edit = 0; edit < 6; ++edit) {
            const auto before = task.All();
            const Targets was = Resolve(before);
            const size_t b = rng() % task.Blocks.size();
            auto& block = task.Blocks[b];
            const bool insert = block.Count() == 0 || rng() % 2 == 0;
            const int index = static_cast<int>(rng() % (block.Count() + (insert ? 1 : 0)));
            const int mode = static_cast<int>(rng() % 2);
            const int position = block.FirstStepNumber() - 1 + index;
            // Behind a block's last step no step of the block gives way, so the insert
            // displaces nothing whatever the mode (the step there is the next block's).
            const int effectiveMode = insert && index < block.Count() ? mode : 0;
            // Who the edited row's jumps move to, and the deleted step's number.
            std::optional<std::string> displaced, follower;
            if (insert && effectiveMode == 1 && position < static_cast<int>(before.size()))
                displaced = before[static_cast<size_t>(position)].Comment;
            const std::string added = "id" + std::to_string(next++);
            if (insert) {
                ASSERT_TRUE(block.InsertStep(index, mode, Step(3, 0, added)));
            } else {
                ASSERT_TRUE(block.DeleteStep(index));
            }
            const TStepEdit done{insert ? TStepEdit::Kind::Insert : TStepEdit::Kind::Delete, position,
                                 effectiveMode};
            for (size_t c = 0; c < task.Blocks.size(); ++c) {
                if (c != b) task.Blocks[c].FollowTaskEdit(done, c > b);
            }
            const auto after = task.All();
            if (!insert && position < static_cast<int>(after.size()))
                follower = after[static_cast<size_t>(position)].Comment;
            const std::string deleted = insert ? "" : before[static_cast<size_t>(position)].Comment;
            const Targets now = Resolve(after);
            for (const auto& [key, target] : was) {
                if (key.first == deleted) continue;
                SCOPED_TRACE("iteration " + std::to_string(iteration) + " edit " + std::to_string(edit) +
                             " step " + key.first + " param " + std::to_string(key.second));
                ASSERT_TRUE(now.count(key));
                if (!target) continue;  // named no step of the task before the edit
                std::optional<std::string> want = target;
                if (displaced && target == displaced) want = added;
                if (!insert && target == deleted) want = follower;  // the number stays
                EXPECT_EQ(now.at(key), want);
            }
        }
    }
}

}  // namespace
}  // namespace ryvorn::testing
