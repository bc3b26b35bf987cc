// SPDX-License-Identifier: MIT
// The program model: blocks built from a task's steps, titles, jumps between blocks,
// blocks opened for editing, the model's messages, and load and save through the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/catalogue/module_catalogue.h"
#include "device/catalogue/text_param.h"
#include "program/pm_model.h"
#include "program/program_document.h"
#include "program/program_model_helper.h"
#include "tests/program/file_fixtures.h"

namespace ryvorn {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

enum : uint16_t {
    END = 0,
    JUMP = 1,
    OUTPUT = 2,
    TIMER = 3,
    DOSE = 4,
    COMMENT = 39,
    SUBROUTINE = 52,
    RETURN = 53,
    ATOMIC_BEGIN = 75,
    ATOMIC_END = 76,
    FB_BEGIN = 77,
    FB_END = 78,
};

using testing::Step;

TProgramStep CommentStep(const std::string& text) {
    TProgramStep s = Step(COMMENT);
    const auto packed = PackTextParams(text, 8);
    for (size_t i = 0; i < packed.size(); ++i) s.Params[2 + i] = packed[i];
    return s;
}

// A document of 16 tasks whose steps carry their lines as the tool writes them.
TZimraProgram Document(const std::vector<std::vector<TProgramStep>>& tasks) {
    TZimraProgram doc;
    doc.SetTaskCount(kProgramTaskFiles);
    for (size_t t = 0; t < tasks.size(); ++t) {
        TZimraProgramTask& task = doc.Task(static_cast<int>(t));
        task.Header.Values = {7, static_cast<uint32_t>(t), 9, 10};
        task.SetStepCount(static_cast<int>(tasks[t].size()));
        for (size_t i = 0; i < tasks[t].size(); ++i) {
            TProgramStep s = tasks[t][i];
            s.Line = static_cast<int16_t>(i);
            task.SetStep(static_cast<int>(i), s);
        }
    }
    return doc;
}

// Every block kind, as the tool saves it: titles in the markers' comments, each jump
// block's target number the start of its target block and its comment "<--" and the
// target's title.
std::vector<std::vector<TProgramStep>> EveryKind() {
    return {
        {
            CommentStep("Weigh in"),                           // 1 Comment 1
            Step(FB_BEGIN, {{2, 5}}, "Fill"),                  // 2 Fill
            Step(DOSE, {{2, 1}}),                              // 3
            Step(FB_END),                                      // 4
            Step(JUMP, {{2, 2}, {3, 7}}, "<--Fill"),           // 5 Jump 1
            Step(SUBROUTINE, {{2, 12}}, "Sub"),                // 6 Sub
            Step(TIMER, {{3, 150}}),                           // 7
            Step(RETURN),                                      // 8
            Step(ATOMIC_BEGIN, {{2, 3}}, "Atom"),              // 9 Atom
            Step(OUTPUT, {{3, 201}}),                          // 10
            Step(ATOMIC_END),                                  // 11
            Step(JUMP, {{2, 0}}),                              // 12 Jump 2: no target
            Step(TIMER, {{3, 20}}, "wait"),                    // 13 Code Block 1
            Step(JUMP, {{2, 13}}, "loop"),                     // 14 (a jump in code)
            Step(ATOMIC_BEGIN, {}, "Tail"),                    // 15 Tail
            Step(ATOMIC_END),                                  // 16
            Step(JUMP, {{2, 13}, {3, 1}}, "<--Code Block 1"),  // 17 Jump 3
        },
        {
            Step(OUTPUT, {{3, 202}}),         // 1 Code Block 2
            Step(FB_BEGIN, {}, "Cut short"),  // 2 an end marker missing
            Step(DOSE),                       // 3
        },
    };
}

std::vector<std::string> Describe(const TPmcTask& task) {
    std::vector<std::string> out;
    for (int i = 0; i < task.Count(); ++i)
        out.push_back(task.Block(i).Title() + "/" + std::to_string(task.Block(i).Count()));
    return out;
}

struct Loaded {
    TPmModel Model;
    TZimraProgram Doc;
    TProgramModelHelper Helper;
    explicit Loaded(TZimraProgram doc) : Doc(std::move(doc)) { Helper.Load("", Model, Doc); }
    TPmcTask& Task(int i) { return Model.Program().Task(i); }
    TPmCodeBlock& Block(int t, int b) { return Task(t).Block(b); }
    template <class T>
    T& As(int t, int b) {
        return dynamic_cast<T&>(Block(t, b));
    }
    // The document the model saves, without files.
    TZimraProgram Saved(const TempFolder& dir) {
        TZimraProgram out;
        Helper.Save(dir.Path().string(), Model, out);
        return out;
    }
};

std::vector<TProgramStep> StepsOf(const TZimraProgram& doc, int task) {
    return {doc.Task(task).Steps().begin(), doc.Task(task).Steps().end()};
}

TEST(ProgramModel, BuildsBlocksFromTheSteps) {
    struct Case {
        const char* What;
        std::vector<TProgramStep> Steps;
        std::vector<std::string> Blocks;
    };
    const std::vector<Case> cases = {
        {"a code block keeps a following JUMP; a function block ends with its end marker",
         {CommentStep("a"), CommentStep("b"), Step(DOSE), Step(JUMP), Step(FB_BEGIN), Step(DOSE),
          Step(FB_END), Step(TIMER)},
         {"Comment 1/2", "Code Block 1/2", "Function Block:  1/3", "Code Block 2/1"}},
        {"a JUMP first is a jump block, and the next step starts a block",
         {Step(JUMP), Step(JUMP), Step(TIMER), Step(COMMENT)},
         {"Jump 1/1", "Jump 2/1", "Code Block 1/2"}},
        {"markers start their blocks; a code block refuses them",
         {Step(TIMER), Step(SUBROUTINE), Step(RETURN), Step(ATOMIC_BEGIN), Step(FB_BEGIN), Step(FB_END),
          Step(ATOMIC_END), Step(ATOMIC_END)},
         {"Code Block 1/1", "Subroutine 1/2", "Atomic Block 1/4", "Code Block 2/1"}},
    };
    for (const Case& c : cases) {
        Loaded m(Document({c.Steps}));
        EXPECT_EQ(Describe(m.Task(0)), c.Blocks) << c.What;
        EXPECT_EQ(m.Model.Program().Count(), kProgramTaskFiles);
        EXPECT_EQ(m.Task(1).Title(), "Task 2");
        EXPECT_EQ(m.Model.UpdateState(), 2);
    }
}

TEST(ProgramModel, LoadsTitlesAndJumpTargets) {
    Loaded m(Document(EveryKind()));
    EXPECT_EQ(Describe(m.Task(0)),
              (std::vector<std::string>{"Comment 1/1", "Fill/3", "Jump 1/1", "Sub/3", "Atom/3", "Jump 2/1",
                                        "Code Block 1/2", "Tail/2", "Jump 3/1"}));
    EXPECT_EQ(Describe(m.Task(1)), (std::vector<std::string>{"Code Block 2/1", "Cut short/2"}));
    EXPECT_EQ(m.As<TPmJumpBlock>(0, 2).JumpTo(), &m.Block(0, 1));
    // A jump saved without a target (0) has none; it must not land on the first block.
    EXPECT_EQ(m.As<TPmJumpBlock>(0, 5).JumpTo(), nullptr);
    EXPECT_EQ(m.As<TPmJumpBlock>(0, 8).JumpTo(), &m.Block(0, 6));

    // The display texts of every kind.
    std::vector<std::string> texts;
    for (int b = 0; b < m.Task(0).Count(); ++b) texts.push_back(m.Block(0, b).DisplayText());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Weigh in" + std::string(24, ' '), "FB: Fill\rEnable: 5 ", "To: Fill\rEnable: 7",
                         "start index: 6\rSubroutine: Sub", "Atomic: Atom\rEnable: 3 ", "To: ----\rEnable: 0",
                         "Code Block 1", "Atomic: Tail\rEnable: 0 ", "To: Code Block 1\rEnable: 1"}));
    EXPECT_EQ(m.Task(1).DisplayText(), "T 2: Task 2");
}

TEST(ProgramModel, LoadThenSaveWritesTheSameFiles) {
    TempFolder dir("model-roundtrip");
    const std::string original = (dir.Path() / "original").string();
    std::filesystem::create_directories(original);
    Document(EveryKind()).SaveToDir(original + "/");

    // Saved as loaded, and saved with every tagged block opened for editing (markers
    // hidden): the same bytes in every task file.
    for (bool open : {false, true}) {
        TPmModel model;
        TZimraProgram doc;
        TProgramModelHelper helper;
        helper.Load(original, model, doc);
        if (open) {
            for (TProgramModelBase* object : model.Iterate())
                if (dynamic_cast<TPmTaggedBlock*>(object))
                    static_cast<TPmCodeBlock*>(object)->SetEditState(1);
            EXPECT_EQ(model.Program().Task(1).Block(1).Count(), 1) << "only the begin marker hides";
        }
        const std::string saved = (dir.Path() / (open ? "open" : "closed")).string();
        helper.Save(saved, model, doc);
        for (int t = 1; t <= kProgramTaskFiles; ++t) {
            const std::string name = "/TR-" + std::to_string(t) + "-1.PRG";
            EXPECT_EQ(ReadBytes(saved + name), ReadBytes(original + name)) << name << (open ? " open" : "");
        }
    }
}

TEST(ProgramModel, OpeningATaggedBlockKeepsItsStepsAndNumbers) {
    Loaded m(Document(EveryKind()));
    auto& fill = m.As<TPmFunctionBlock>(0, 1);
    auto& sub = m.As<TPmSubRoutineBlock>(0, 3);
    const int subStart = sub.StartNumber();
    fill.SetEditState(1);
    EXPECT_FALSE(fill.HasTags());
    EXPECT_EQ(fill.Count(), 1);
    EXPECT_EQ(fill.Title(), "Fill");
    EXPECT_EQ(fill.GetEnable(), 5);
    // The hidden markers keep their numbers: later blocks start where they did.
    EXPECT_EQ(sub.StartNumber(), subStart);
    EXPECT_EQ(fill.Steps().FirstStepNumber(), 3);
    // The editor numbers the hidden begin marker as step 0.
    EXPECT_EQ(fill.StepText(1), "Step: 2 DOSE");
    EXPECT_EQ(fill.StepText(0), "Step: 0, module not found");
    EXPECT_TRUE(fill.SetParam(1, 3, 1));
    EXPECT_EQ(fill.Steps().GetStep(0).Params[3], 1);

    fill.SetEnable(9);
    fill.SetTitle("Filling");
    fill.SetEditState(0);
    ASSERT_TRUE(fill.HasTags());
    EXPECT_EQ(fill.Steps().GetStep(0).Params[2], 9);
    EXPECT_EQ(fill.Steps().GetStep(0).Comment, "Filling");
    EXPECT_EQ(fill.Steps().GetStep(2).ModuleId, FB_END);

    // A block cut short keeps its last step when opened, and gets back just its begin marker.
    auto& cut = m.As<TPmFunctionBlock>(1, 1);
    const auto before = cut.Steps().Steps();
    cut.SetEditState(1);
    ASSERT_EQ(cut.Count(), 1);
    EXPECT_EQ(cut.Steps().GetStep(0).ModuleId, DOSE);
    cut.SetEditState(0);
    EXPECT_EQ(cut.Steps().Steps(), before);

    // A subroutine's call target (its begin marker) follows edits while hidden.
    sub.SetEditState(1);
    EXPECT_FALSE(m.Block(0, 4).Steps().InsertStep(0, 0, Step(TIMER))) << "a closed block takes no steps";
    m.Block(0, 4).SetEditState(1);
    ASSERT_TRUE(m.Block(0, 4).Steps().InsertStep(0, 0, Step(TIMER)));  // before step 12
    sub.SetEditState(0);
    EXPECT_EQ(sub.Steps().GetStep(0).Params[2], 13);
}

TEST(ProgramModel, JumpsFollowBlockEditsWhenSaved) {
    TempFolder dir("model-jumps");
    Loaded m(Document(EveryKind()));
    // One step more in the function block: every later block starts one step later.
    m.Block(0, 1).SetEditState(1);
    ASSERT_TRUE(m.Block(0, 1).Steps().InsertStep(1, 0, Step(TIMER)));
    // One step less in the subroutine (its TIMER), with the block opened.
    m.Block(0, 3).SetEditState(1);
    ASSERT_TRUE(m.Block(0, 3).Steps().DeleteStep(0));
    TZimraProgram out = m.Saved(dir);
    const auto steps = StepsOf(out, 0);
    ASSERT_EQ(steps.size(), 17u);
    EXPECT_EQ(steps[5].Params[2], 2);  // Jump 1 to Fill, which did not move
    // The code block moved from 13 to 13 (+1 -1): the jump to it and the loop inside it.
    EXPECT_EQ(steps[16].Params[2], 13);
    EXPECT_EQ(steps[13].Params[2], 13);
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].Line, static_cast<int16_t>(i));

    // A block removed before the code: its jumps move with it.
    m.Model.Delete(m.Block(0, 0));
    out = m.Saved(dir);
    EXPECT_EQ(StepsOf(out, 0)[15].Params[2], 12);  // Jump 3
    EXPECT_EQ(StepsOf(out, 0)[12].Params[2], 12);  // the loop
    EXPECT_EQ(StepsOf(out, 0)[15].Comment, "<--Code Block 1");
}

// Steps added at a block's end or a block appended to the task never take over a jump
// that names a step of another block.
TEST(ProgramModel, AddingAtTheEndKeepsJumpsOnTheirSteps) {
    TempFolder dir("model-append");
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "function block opened" : "function block closed");
        // The JUMP (step 4) names itself.
        Loaded m(Document(
            {{Step(TIMER), Step(FB_BEGIN, {}, "F"), Step(DOSE), Step(JUMP, {{2, 4}}), Step(FB_END)}}));
        if (open) m.Block(0, 1).SetEditState(1);
        m.Model.AddBlock(m.Block(0, 1), nullptr, false, true, TPmKind::Comment);
        EXPECT_EQ(StepsOf(m.Saved(dir), 0)[3].Params[2], 4);
    }
    // The JUMP names step 3, the first step (begin tag) of the function block behind the
    // code block a step is pasted at the end of.
    Loaded m(
        Document({{Step(TIMER), Step(JUMP, {{2, 3}}), Step(FB_BEGIN, {}, "F"), Step(FB_END), Step(DOSE)}}));
    m.Block(0, 0).Steps().InsertSnippet(m.Block(0, 0).Count(), {Step(TIMER)});
    const auto steps = StepsOf(m.Saved(dir), 0);
    ASSERT_EQ(steps[3].ModuleId, FB_BEGIN);
    EXPECT_EQ(steps[1].Params[2], 4);
}

TEST(ProgramModel, RemovingATargetClearsEveryJumpToIt) {
    TempFolder dir("model-target");
    Loaded m(Document({{Step(TIMER), Step(FB_BEGIN, {}, "F"), Step(FB_END), Step(JUMP, {{2, 1}}),
                        Step(JUMP, {{2, 1}}), Step(OUTPUT)}}));
    ASSERT_EQ(Describe(m.Task(0)),
              (std::vector<std::string>{"Code Block 1/1", "F/2", "Jump 1/1", "Jump 2/1", "Code Block 2/1"}));
    EXPECT_EQ(m.As<TPmJumpBlock>(0, 2).JumpTo(), &m.Block(0, 0));
    m.Model.Cut(m.Block(0, 0));
    EXPECT_EQ(m.As<TPmJumpBlock>(0, 1).JumpTo(), nullptr);
    EXPECT_EQ(m.As<TPmJumpBlock>(0, 2).JumpTo(), nullptr);
    ASSERT_NE(m.Model.Clipboard(), nullptr);
    EXPECT_EQ(m.Model.Clipboard()->Title(), "Code Block 1");

    TZimraProgram out = m.Saved(dir);
    EXPECT_EQ(StepsOf(out, 0)[2].Params[2], 0);
    EXPECT_EQ(StepsOf(out, 0)[3].Params[2], 0);
    // And they come back without a target.
    Loaded again(std::move(out));
    EXPECT_EQ(again.As<TPmJumpBlock>(0, 1).JumpTo(), nullptr);
    EXPECT_EQ(again.As<TPmJumpBlock>(0, 2).JumpTo(), nullptr);

    // A pasted jump has no target in another task; a copy within its task keeps it.
    Loaded j(Document({{Step(TIMER), Step(FB_BEGIN, {}, "F"), Step(FB_END), Step(JUMP, {{2, 1}})}}));
    auto& jump = j.As<TPmJumpBlock>(0, 2);
    j.Model.Copy(jump);
    auto* pasted =
        dynamic_cast<TPmJumpBlock*>(j.Model.AddBlock(j.Task(1), nullptr, true, false, TPmKind::Jump));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->JumpTo(), nullptr);
    EXPECT_EQ(pasted->Title(), "Jump 1 1");
    auto* copy = dynamic_cast<TPmJumpBlock*>(j.Model.AddBlock(jump, &jump, false, true, TPmKind::Jump));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->JumpTo(), &j.Block(0, 0));
    EXPECT_EQ(copy->Title(), "Jump 1 2");
}

TEST(ProgramModel, UniqueTitles) {
    Loaded m(Document(
        {{Step(TIMER), Step(FB_BEGIN, {}, "T"), Step(FB_END), Step(ATOMIC_BEGIN, {}, "t"), Step(ATOMIC_END),
          Step(FB_BEGIN, {}, "  Padded "), Step(FB_END), Step(FB_BEGIN), Step(FB_END)},
         {Step(FB_BEGIN, {}, "T 1"), Step(FB_END)}}));
    // The duplicates (ignoring case) are numbered in load order, the last object included:
    // "T 1" is taken by the time the last block is titled.
    EXPECT_EQ(Describe(m.Task(0)), (std::vector<std::string>{"Code Block 1/1", "T/2", "t 1/2", "Padded/2",
                                                             "Function Block:  1/2"}));
    EXPECT_EQ(m.Block(1, 0).Title(), "T 1 1");
    EXPECT_EQ(m.Block(0, 2).Steps().GetStep(0).Comment, "t 1");  // the title goes to the marker

    auto block = CreateBlock(TPmKind::CodeBlock);
    EXPECT_EQ(m.Model.UniqueTitle(*block), "Code Block 2");
    block->SetTitle(" code block 1 ");
    EXPECT_EQ(m.Model.UniqueTitle(*block), "code block 1 1");
    block->SetTitle("Free");
    EXPECT_EQ(m.Model.UniqueTitle(*block), "Free");
    EXPECT_EQ(m.Model.UniqueTitle(m.Block(0, 1)), "T");  // its own title does not count
    EXPECT_EQ(m.Model.UniqueTitle(*CreateModelObject(TPmKind::Task)), "Task 17");
    EXPECT_EQ(m.Model.FindByTitle("padded"), &m.Block(0, 3));
    EXPECT_EQ(m.Model.OtherBlockTitles(m.Block(1, 0)), std::vector<std::string>{});
}

TEST(ProgramModel, StartNumbersCountHiddenMarkers) {
    Loaded m(Document({{Step(TIMER), Step(FB_BEGIN), Step(DOSE), Step(FB_END), Step(SUBROUTINE), Step(RETURN),
                        Step(OUTPUT), Step(OUTPUT)}}));
    auto starts = [&] {
        std::vector<int> s;
        for (int b = 0; b < m.Task(0).Count(); ++b) s.push_back(m.Block(0, b).StartNumber());
        return s;
    };
    EXPECT_EQ(starts(), (std::vector<int>{1, 2, 5, 7}));
    m.Block(0, 1).SetEditState(1);
    m.Block(0, 2).SetEditState(1);
    EXPECT_EQ(m.Block(0, 2).Count(), 0);
    EXPECT_EQ(starts(), (std::vector<int>{1, 2, 5, 7}));
    EXPECT_EQ(m.Task(0).StepCount(), 5);  // 1 + the steps the blocks hold

    // The block executing a step is the one whose steps hold it, first steps included.
    std::vector<std::string> active;
    for (int step = 1; step <= 9; ++step) {
        m.Task(0).ShowActiveStep(step);
        std::string on;
        for (int b = 0; b < m.Task(0).Count(); ++b)
            if (m.Block(0, b).Active())
                on += std::to_string(b) + ":" + std::to_string(m.Block(0, b).SelectedStep());
        active.push_back(on);
    }
    EXPECT_EQ(active, (std::vector<std::string>{"0:0", "1:0", "1:1", "1:2", "2:0", "2:1", "3:0", "3:1", ""}));
}

TEST(ProgramModel, WhatBlocksAcceptAndLetTheEditorInsert) {
    struct Case {
        TPmKind Kind;
        std::vector<TProgramStep> Holds;
        uint16_t Step;
        bool Accepts;
        bool CanInsert;
    };
    const std::vector<Case> cases = {
        {TPmKind::Comment, {}, COMMENT, true, true},
        {TPmKind::Comment, {}, TIMER, false, false},
        {TPmKind::CodeBlock, {}, FB_BEGIN, true, false},
        {TPmKind::CodeBlock, {Step(TIMER)}, FB_BEGIN, false, false},
        {TPmKind::CodeBlock, {Step(TIMER)}, FB_END, true, false},
        {TPmKind::CodeBlock, {Step(TIMER)}, JUMP, true, true},
        {TPmKind::CodeBlock, {Step(TIMER)}, 54, true, false},
        {TPmKind::CodeBlock, {Step(TIMER)}, 200, true, true},
        {TPmKind::Jump, {}, JUMP, true, true},
        {TPmKind::Jump, {Step(JUMP)}, JUMP, false, false},
        {TPmKind::FunctionBlock, {Step(FB_BEGIN), Step(DOSE)}, FB_END, true, true},
        {TPmKind::FunctionBlock, {Step(FB_BEGIN), Step(DOSE)}, ATOMIC_END, true, false},
        {TPmKind::FunctionBlock, {Step(FB_BEGIN), Step(FB_END)}, DOSE, false, false},
        {TPmKind::SubRoutine, {Step(DOSE)}, RETURN, true, true},
    };
    for (const Case& c : cases) {
        auto block = CreateBlock(c.Kind);
        for (const auto& s : c.Holds) block->Steps().AppendStep(s);
        TProgramStep step;
        step.ModuleId = c.Step;
        EXPECT_EQ(block->AcceptsStep(step), c.Accepts) << KindName(c.Kind) << " " << c.Step;
        EXPECT_EQ(block->CanInsert(step), c.CanInsert) << KindName(c.Kind) << " " << c.Step;
        // The step list asks the block.
        EXPECT_EQ(block->Steps().InsertStep(0, 0, step), c.CanInsert) << KindName(c.Kind) << " " << c.Step;
    }
}

struct Messages : TObserver {
    std::vector<std::pair<int, void*>> Got;
    std::string Extra;
    void ObservableUpdate(TObservable&, const TMVMessage& m) override {
        Got.emplace_back(m.Code, m.Object);
        if (m.Code == pmmExtraText) static_cast<TPmTaggedBlock*>(m.Object)->SetExtraText(Extra);
    }
    std::vector<int> Codes() const {
        std::vector<int> c;
        for (auto& g : Got) c.push_back(g.first);
        return c;
    }
};

TEST(ProgramModel, AnnouncesItsChanges) {
    TPmModel model;
    Messages seen;
    model.AddObserver(&seen);
    TZimraProgram doc = Document({{Step(TIMER), Step(ATOMIC_BEGIN, {}, "A"), Step(ATOMIC_END), Step(JUMP)}});
    TProgramModelHelper().Load("", model, doc);
    // Building is announced by its state alone.
    EXPECT_EQ(seen.Codes(), (std::vector<int>{pmmUpdateState, pmmUpdateState}));
    seen.Got.clear();

    TPmcTask& task = model.Program().Task(0);
    auto& code = task.Block(0);
    auto& atomic = dynamic_cast<TPmAtomicBlock&>(task.Block(1));
    auto& jump = dynamic_cast<TPmJumpBlock&>(task.Block(2));
    model.Select(&code);
    model.Open(&atomic);
    code.SetTitle("Start");
    atomic.SetEnable(4);
    jump.SetJumpTo(&code);
    jump.SetEnable(2);
    code.Steps().InsertStep(1, 0, Step(OUTPUT));
    task.ShowActiveStep(2);
    EXPECT_EQ(seen.Got, (std::vector<std::pair<int, void*>>{{pmmSelect, &code},
                                                            {pmmOpen, &atomic},
                                                            {pmmChanged, &code},
                                                            {pmmChanged, &atomic},
                                                            {pmmChanged, &jump},
                                                            {pmmChanged, &jump},
                                                            {pmmChanged, &code},
                                                            {pmmActive, &code},
                                                            {pmmSelectedStep, &code}}));
    EXPECT_EQ(jump.DisplayText(), "To: Start\rEnable: 2");
    seen.Extra = "(2 steps)";
    EXPECT_EQ(atomic.DisplayText(), "Atomic: A\rEnable: 4 (2 steps)");

    // A new function block beside an atomic block: one warning, inserted all the same,
    // announced with the block before it; first in a task, with the task.
    std::vector<std::string> warnings;
    model.OnWarning = [&](const std::string& w) { warnings.push_back(w); };
    seen.Got.clear();
    TPmCodeBlock* fb = model.AddBlock(atomic, nullptr, false, true, TPmKind::FunctionBlock);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(warnings,
              std::vector<std::string>{"Mixing up atomic blocks and function blocks,\rcan result in "
                                       "undesirabel program behavior and become stronly discouraged!"});
    EXPECT_EQ(fb->Index(), 2);
    EXPECT_EQ(fb->Title(), "Function Block:  1");
    EXPECT_EQ(fb->Steps().GetStep(0).Comment, "Function Block:  1");
    EXPECT_EQ(fb->Count(), 2);
    TPmCodeBlock* comment = model.AddBlock(task, nullptr, false, false, TPmKind::Comment);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Index(), 0);
    EXPECT_EQ(comment->DisplayText(), std::string(32, ' '));
    EXPECT_EQ(seen.Got,
              (std::vector<std::pair<int, void*>>{{pmmBlockAdded, &atomic}, {pmmBlockAdded, &task}}));
    EXPECT_EQ(warnings.size(), 1u);

    // The removal is announced while the block is still in its task.
    model.RemoveObserver(&seen);
    struct Check : TObserver {
        int Index = -2;
        void ObservableUpdate(TObservable&, const TMVMessage& m) override {
            if (m.Code == pmmRemoving) Index = static_cast<TPmCodeBlock*>(m.Object)->Index();
        }
    } check;
    model.AddObserver(&check);
    model.Delete(*fb);
    EXPECT_EQ(check.Index, 3);
    EXPECT_EQ(task.Count(), 4);
}

struct FakeNode : TOrgChartNode {
    std::string Text;
    TNodeShape Shape{};
    TNodeColour Colour;
    TProgramModelBase* Data = nullptr;
    void SetText(const std::string& t) override { Text = t; }
    void SetShape(TNodeShape s) override { Shape = s; }
    void SetColour(const TNodeColour& c) override { Colour = c; }
    void SetData(TProgramModelBase* o) override { Data = o; }
};

TEST(ProgramModel, NodesShowKindsAndLetGoOfFreedObjects) {
    struct Case {
        TPmKind Kind;
        const char* Name;
        const char* Short;
        TNodeShape Shape;
        TNodeColour Colour;
    };
    for (const Case& c : std::vector<Case>{
             {TPmKind::Comment, "Comment", "Comment", TNodeShape::RoundRect, {{}, true}},
             {TPmKind::CodeBlock, "Code Block", "CB", TNodeShape::Rectangle, {{211, 244, 165}, false}},
             {TPmKind::FunctionBlock,
              "Function Block: ",
              "FB",
              TNodeShape::Rectangle,
              {{234, 237, 255}, false}},
             {TPmKind::SubRoutine, "Subroutine", "SR", TNodeShape::Rectangle, {{233, 236, 243}, false}},
             {TPmKind::AtomicBlock, "Atomic Block", "AB", TNodeShape::Rectangle, {{246, 225, 232}, false}},
             {TPmKind::Jump, "Jump", "J", TNodeShape::Diamond, {{192, 220, 192}, false}},
             {TPmKind::Task, "Task", "T", TNodeShape::Ellipse, {{224, 237, 255}, false}},
             {TPmKind::Program, "Program", "P", TNodeShape::Ellipse, {{255, 0, 0}, false}},
         }) {
        EXPECT_EQ(KindInfo(c.Kind).Name, c.Name);
        EXPECT_EQ(KindInfo(c.Kind).ShortName, c.Short);
        FakeNode node;
        auto object = CreateModelObject(c.Kind);
        EXPECT_EQ(object->Kind(), c.Kind);
        object->AttachNode(&node);
        EXPECT_EQ(node.Data, object.get());
        EXPECT_EQ(node.Shape, c.Shape) << c.Name;
        EXPECT_TRUE(node.Colour == c.Colour) << c.Name;
        object.reset();
        EXPECT_EQ(node.Data, nullptr) << c.Name;
    }
    FakeNode node;
    auto block = CreateBlock(TPmKind::CodeBlock);
    block->SetTitle("B");
    block->AttachNode(&node);
    EXPECT_EQ(node.Text, "B");
    block->SetActive(1);
    EXPECT_TRUE(node.Colour == kActiveBlockColour);
    block->SetSelectedStep(3);
    block->SetActive(0);
    EXPECT_EQ(block->SelectedStep(), -1);
    EXPECT_TRUE(node.Colour == KindInfo(TPmKind::CodeBlock).Colour);
}

}  // namespace
}  // namespace ryvorn
