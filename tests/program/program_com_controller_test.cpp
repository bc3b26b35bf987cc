// SPDX-License-Identifier: MIT
// The program transfer controller on the worker thread against the in-process simulated
// controller: the state sequence of every operation, the controller's faults (silence,
// a busy or refused request, too few recipe values, a failed flash save), Retry, and the
// documents that do not fit the controller's task count.
#include "program/program_com_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "device/main_thread_invoker.h"
#include "device/sbc_device.h"
#include "device/sbc_thread.h"
#include "sim/sim_controller.h"
#include "sim/sim_interpreter.h"
#include "sim/sim_program.h"
#include "sim/sim_recipe.h"
#include "tests/device/scripted_protocol.h"
#include "tests/program/transfer_fixtures.h"

namespace ryvorn {
namespace {

using testing::Bytes;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A request is told by its interface function and, for transfers, its first argument.
bool IsRequest(const Bytes& r, uint8_t function) { return r.size() >= 2 && r[0] == 120 && r[1] == function; }

// Requests from the device pass through the scripted link, which records each one and then applies
// the test's faults before the simulator answers. The worker thread runs the controller's requests
// against the connected device; hooks reach the test through the queue invoker. The mutex guards
// `seen`, `refused` and `silentAfterWrites`, which the link reads on the worker thread while the
// test changes them between operations.
struct ControllerFixture : ::testing::Test {
    sim::SimController sim;
    // While true, every request is still recorded but gets no answer, so the controller reaches
    // its no-communication time.
    std::atomic<bool> silent{false};
    std::mutex mutex;
    std::set<uint8_t> refused;   // functions answered "X"
    int silentAfterWrites = -1;  // write requests answered before the line goes quiet; -1: never
    // Every request in arrival order, including unanswered and refused ones; `Count` counts over
    // it.
    std::vector<Bytes> seen;

    // The order of the checks matters: the request is recorded first, silence wins over
    // everything, and a refused function is answered before the write countdown, so refused
    // requests never reach the simulator or use up the countdown.
    testing::ScriptedLink link{[this](int32_t, const Bytes& request) -> std::optional<Bytes> {
        std::lock_guard lock(mutex);
        seen.push_back(request);
        if (silent) return std::nullopt;
        // A request whose first byte is 120 and whose function is in `refused` gets the single
        // byte 'X' instead of the simulator's answer.
        if (request.size() >= 2 && request[0] == 120 && refused.count(request[1])) return Bytes{'X'};
        // With `silentAfterWrites` at 4, writes 1 to 4 compare 4, 3, 2 and 1 against zero and are
        // answered. Write 5 compares 0, turns the line silent and goes unanswered, as do all
        // requests after it.
        if (IsRequest(request, 82) && silentAfterWrites >= 0 && silentAfterWrites-- == 0) silent = true;
        if (silent) return std::nullopt;
        return sim.Handle(request);
    }};
    // Declaration order is construction order: `link` must exist before `connected` takes its
    // protocol, and `worker` before `controller` is given it.
    TQueueInvoker invoker;
    TOxSbcDevice connected{0, link.Prot.get()};
    std::unique_ptr<TSbcThread> worker = std::make_unique<TSbcThread>(invoker);
    std::unique_ptr<TProgramComController> controller;
    std::vector<int> states;  // every state the hook saw, in order

    // The simulator gets four tasks before the first controller exists. The worker is attached to
    // the active connected device so that operations have a device to talk to.
    void SetUp() override {
        SimTasks(4);
        worker->SetDevice(&connected);
        connected.SetActive(true);
        NewController();
    }
    // The controller is released before the worker it was built on, and both are released before
    // the link and the simulator they use.
    void TearDown() override {
        controller.reset();
        worker.reset();
    }
    // This replaces any earlier controller, so each operation starts from a fresh one. `states` is
    // not cleared here; tests clear it themselves when they check a sequence.
    void NewController() {
        // The product's time for the first answer: a loaded machine may keep the worker
        // from parking and identifying for longer than a short test time, which failed a
        // transfer that was on its way. The test of the time-out shortens it for itself.
        controller = std::make_unique<TProgramComController>(*worker, connected);
        // The hook also checks that state changes arrive on the main thread, where `RunToEnd`
        // serves the invoker's hand-overs.
        controller->SetOnStateChange([this](TProgramComController& c) {
            EXPECT_TRUE(invoker.IsMainThread());
            states.push_back(c.State());
        });
    }
    // The task count is set under the simulator's own mutex, because the worker may be inside
    // `sim.Handle` at the same time.
    void SimTasks(size_t count) {
        std::lock_guard lock(sim.Mutex());
        sim.Interpreter().SetTaskCount(count);
    }
    // This splits on single spaces and hands the words to the simulator. For example, "transfer
    // busy 6" gives {"transfer", "busy", "6"}: `find` returns 8, then 13, then npos, and npos is
    // capped at the length 15. Two spaces in a row would give an empty word. A command with no
    // answer yields "?".
    std::string SimCommand(const std::string& line) {
        std::vector<std::string> words;
        for (size_t at = 0; at < line.size();) {
            const size_t end = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        return sim.Command(words).value_or("?");
    }
    // Releases the worker and waits, serving hand-overs and ticking the controller, until
    // the operation has ended.
    bool RunToEnd() {
        // The worker is unpaused here, so it only starts sending once the test is waiting.
        worker->Pause(false);
        // This is an overall cap, so a hung operation fails the test after 60 s instead of
        // blocking it.
        const auto bound = Clock::now() + 60s;
        while (!controller->Finished() && Clock::now() < bound) {
            // Each wait ends at the controller's no-communication deadline at the latest, so
            // `Tick` runs in time to notice a time-out. When no time-out is pending, the deadline
            // is `time_point::max()` and the 60 s bound applies.
            const auto deadline = std::min(controller->NoCommunicationDeadline(), bound);
            invoker.WaitServing([&] { return controller->Finished() || Clock::now() >= deadline; }, deadline);
            // `Tick` runs after every wake, whether the wait ended on a hand-over, on the
            // predicate or on the deadline.
            controller->Tick();
        }
        return controller->Finished();
    }
    // With a slot, the steps come from the simulator's flash copy of the task; without one, from
    // its working memory. An empty flash slot gives a null pointer and thus an empty list. The
    // simulator's lines are turned back into steps without comments, so they compare against
    // `WithoutComments`.
    std::vector<TProgramStep> SimProgram(uint8_t task, std::optional<uint8_t> slot = std::nullopt) {
        std::lock_guard lock(sim.Mutex());
        const sim::SimProgram::Program* p =
            slot ? sim.Program().Programs.Flash(task, *slot) : &sim.Program().Programs.Working(task);
        std::vector<TProgramStep> steps;
        if (!p) return steps;
        for (const auto& line : *p) {
            TProgramStep s;
            s.ModuleId = line.Instruction;
            s.Line = static_cast<int16_t>(line.Step);
            s.RecipeMask = line.A;
            s.OptionMask = line.B;
            s.ParamCount = line.ParamCount;
            std::copy(line.Params.begin(), line.Params.end(), s.Params.begin());
            steps.push_back(s);
        }
        return steps;
    }
    // The task's working recipe values are returned as a copy taken under the simulator's mutex.
    std::vector<int32_t> SimRecipe(uint8_t task) {
        std::lock_guard lock(sim.Mutex());
        return sim.Recipe().Recipes.Working(task);
    }
    // A `firstArgument` of -1 counts every request of the function. Otherwise byte 2 must match:
    // `Count(91, 1)` counts only the requests of function 91 whose first argument is 1.
    size_t Count(uint8_t function, int firstArgument = -1) {
        std::lock_guard lock(mutex);
        return static_cast<size_t>(std::count_if(seen.begin(), seen.end(), [&](const Bytes& r) {
            return IsRequest(r, function) && (firstArgument < 0 || (r.size() > 2 && r[2] == firstArgument));
        }));
    }
};

// The steps as the controller keeps them (no comments).
std::vector<TProgramStep> WithoutComments(std::vector<TProgramStep> steps) {
    // The steps are taken by value, so the caller's list keeps its comments.
    for (auto& s : steps) s.Comment.clear();
    return steps;
}

TEST(ProgramComTexts, MessagesColoursJobTextsAndFailureStates) {
    struct Case {
        uint8_t State;
        const char* Program;
        const char* Recipe;
        bool Error;
    };
    for (const Case& c : std::vector<Case>{
             {0, "", "", false},
             {1, "No communication with device", "No communication with device", true},
             {2, "Reading device program info failed ", "Reading device recipe info failed ", true},
             {3, "Tasks in program differs from device", "Tasks in recipe differs from device", true},
             {4, "", "", false},
             {6, " Error reading program from device", " Error reading recipe from device", true},
             {7, "", " Error loading recipe from FLASH", true},
             {8, "Reading program succeeded", "Reading recipe succeeded", false},
             {11, "Error writing program to device", "Error writing recipe to device", true},
             {12, "Writing program succeeded", "Writing recipe succeeded", false},
             {13, " Error writing program tot FLASH", " Error writing recipe tot FLASH", true},
         }) {
        EXPECT_EQ(ProgramComMessage(TProgramComMode::WriteProgram, c.State), c.Program) << int(c.State);
        EXPECT_EQ(ProgramComMessage(TProgramComMode::ReadProgram, c.State), c.Program) << int(c.State);
        EXPECT_EQ(ProgramComMessage(TProgramComMode::WriteRecipe, c.State), c.Recipe) << int(c.State);
        EXPECT_EQ(ProgramComMessage(TProgramComMode::ReadRecipe, c.State), c.Recipe) << int(c.State);
        // The colour depends on the state alone and is the same for every mode.
        EXPECT_EQ(ProgramComColour(c.State), c.Error ? TProgramComColour::Error : TProgramComColour::Success);
    }
    EXPECT_EQ(ProgramComJobText(0), "Ready");
    EXPECT_EQ(ProgramComJobText(20), "Reading program from device");
    EXPECT_EQ(ProgramComJobText(22), "Clear active program from device");
    EXPECT_EQ(ProgramComJobText(33), "Writing recipe to device");
    EXPECT_EQ(ProgramComJobText(36), "Verify online recipe with the recipe in the IDE");
    // These job numbers have no status text.
    for (uint8_t job : {1, 25, 27, 31, 37}) EXPECT_FALSE(ProgramComJobText(job)) << int(job);
    // Each group of job numbers maps to the failure state a fault in that job ends in. For
    // example, a fault in job 24 ends in state 13, and job 0 ends in state 11.
    const std::vector<std::pair<std::vector<uint8_t>, uint8_t>> failures{
        {{17, 18, 28, 29}, 7}, {{19, 20, 34, 35}, 6}, {{24, 25, 30, 31}, 13}, {{21, 22, 23, 32, 33, 0}, 11}};
    for (const auto& [jobs, state] : failures)
        for (uint8_t job : jobs) EXPECT_EQ(ProgramComJobFailureState(job), state) << int(job);
}

TEST_F(ControllerFixture, WritesEveryTaskAndReadsItBack) {
    // The same write runs once without options and once with `UseFlash`, each on a fresh
    // controller.
    for (int options : {0, TProgramComController::UseFlash}) {
        SCOPED_TRACE(options);
        TZimraProgram program;
        testing::FillProgram(program, {3, 0, 5, 2});
        states.clear();
        NewController();
        ASSERT_TRUE(controller->WriteProgram(program, options));
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(controller->State(), pcsWriteSucceeded);
        EXPECT_EQ(controller->Message(), "Writing program succeeded");
        // States 9 and 10 alternate once per task, four times for the simulator's four tasks,
        // before the final state 12.
        EXPECT_EQ(states, (std::vector<int>{9, 10, 9, 10, 9, 10, 9, 10, 12}));
        EXPECT_EQ(controller->DeviceTaskCount(), 4);
        for (uint8_t t = 0; t < 4; ++t) {
            EXPECT_EQ(SimProgram(t), WithoutComments(program.Task(t).Steps())) << int(t);
            // Only outside debug mode every task goes to the flash too.
            EXPECT_EQ(SimProgram(t, 0).size(), options ? program.Task(t).Steps().size() : 0u) << int(t);
        }
        // The simulator's programs are cleared after each pass, so the next pass's checks see only
        // what that pass wrote.
        controller->Close();
        {
            std::lock_guard lock(sim.Mutex());
            sim.Program().Programs.ClearAll();
        }
    }

    TZimraProgram program;
    testing::FillProgram(program, {4, 1, 0, 6});
    NewController();
    ASSERT_TRUE(controller->WriteProgram(program, 0));
    ASSERT_TRUE(RunToEnd());
    states.clear();
    NewController();
    ASSERT_TRUE(controller->ReadProgram());
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(controller->State(), pcsReadSucceeded);
    EXPECT_EQ(controller->StatusText(), "Ready");
    // A read runs states 4 and 5 once per task, then ends in state 8.
    EXPECT_EQ(states, (std::vector<int>{4, 5, 4, 5, 4, 5, 4, 5, 8}));
    // `TakeProgram` hands over the program read; the assertion checks that one is present before
    // it is used.
    const auto read = controller->TakeProgram();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Count(), 4);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(read->Task(t).Steps(), WithoutComments(program.Task(t).Steps())) << t;
}

TEST_F(ControllerFixture, ReadsOnlyTheRecipeTasksWithItems) {
    // Tasks 2 and 3 (indices 1 and 2) have no items: task 1 is read, then task 4.
    TZimraProgram program;
    testing::FillProgram(program, {2, 0, 0, 3});
    TZimraRecipe recipe;
    testing::FillRecipe(program, recipe, 3);
    // The test depends on both tasks with steps getting recipe items from `FillRecipe`.
    ASSERT_GT(recipe.Task(0).ItemCount(), 0);
    ASSERT_GT(recipe.Task(3).ItemCount(), 0);
    for (int options : {0, TProgramComController::UseFlash}) {
        NewController();
        ASSERT_TRUE(controller->WriteRecipe(recipe, options));
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(controller->State(), pcsWriteSucceeded) << controller->FailureReason();
    }
    EXPECT_EQ(SimRecipe(3).size(), static_cast<size_t>(recipe.Task(3).ItemCount()));
    // The working memory changes; outside debug mode the read loads the flash slot first.
    EXPECT_EQ(SimCommand("program clear 9"), "ok");
    {
        std::lock_guard lock(sim.Mutex());
        // A marker value in working memory: a read without the flash returns -5, while a read that
        // first loads the flash slot gets the written value back.
        sim.Recipe().Recipes.Working(3)[0] = -5;
    }
    for (int options : {0, TProgramComController::UseFlash}) {
        SCOPED_TRACE(options);
        // The copy keeps the recipe's items but zeroes their values, so every value checked
        // afterwards came from the simulator.
        TZimraRecipe read = recipe;
        for (int t = 0; t < read.Count(); ++t)
            for (int i = 0; i < read.Task(t).ItemCount(); ++i) read.Task(t).Item(i).Value = 0;
        {
            // The request log is emptied so that `Count` covers only this read.
            std::lock_guard lock(mutex);
            seen.clear();
        }
        states.clear();
        NewController();
        ASSERT_TRUE(controller->ReadRecipe(read, options));
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(controller->State(), pcsReadSucceeded) << controller->FailureReason();
        EXPECT_EQ(controller->Message(), "Reading recipe succeeded");
        // Only two tasks have items, so only two read rounds of states 4 and 5 occur.
        EXPECT_EQ(states, (std::vector<int>{4, 5, 4, 5, 8}));
        EXPECT_EQ(Count(91, 1) + Count(91, 2), 0u);  // no value of tasks 2 and 3 asked for
        EXPECT_EQ(Count(93), options ? 2u : 0u);     // a flash load per task read
        EXPECT_EQ(read.Task(3).Item(0).Value, options ? recipe.Task(3).Item(0).Value : -5);
        EXPECT_EQ(read.Task(0).Items(), recipe.Task(0).Items());
    }
}

// A first task without items is not read either: values the controller still holds there
// (of a program that asked for some) must not fail the read of a recipe just written.
TEST_F(ControllerFixture, ARecipeWhoseFirstTaskHasNoItemsReadsBack) {
    TZimraProgram program;
    testing::FillProgram(program, {0, 3});
    TZimraRecipe recipe;
    testing::FillRecipe(program, recipe, 1);
    ASSERT_EQ(recipe.Task(0).ItemCount(), 0);
    {
        std::lock_guard lock(sim.Mutex());
        // The simulator's first task is given two values the recipe does not have. A read that
        // asked for them would not match the empty task.
        sim.Recipe().Recipes.Working(0) = {7, 8};
    }
    NewController();
    ASSERT_TRUE(controller->WriteRecipe(recipe, 0));
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(controller->State(), pcsWriteSucceeded) << controller->FailureReason();
    TZimraRecipe read = recipe;
    {
        std::lock_guard lock(mutex);
        seen.clear();
    }
    NewController();
    ASSERT_TRUE(controller->ReadRecipe(read, 0));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(controller->State(), pcsReadSucceeded) << controller->FailureReason();
    // No value request with first argument 0 shows that task 0 was skipped.
    EXPECT_EQ(Count(91, 0), 0u);
    EXPECT_EQ(read.Task(1).Items(), recipe.Task(1).Items());
}

TEST_F(ControllerFixture, NoCommunicationThenRetry) {
    // The test shortens the no-communication time so that the silent line fails the write within a
    // fraction of a second.
    controller->SetNoCommunicationTime(300ms);
    silent = true;
    TZimraProgram program;
    testing::FillProgram(program, {1, 1, 1, 1});
    ASSERT_TRUE(controller->WriteProgram(program, 0));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(controller->State(), pcsNoCommunication);
    EXPECT_EQ(controller->Message(), "No communication with device");
    EXPECT_EQ(controller->Colour(), TProgramComColour::Error);
    // After the failure no time-out is pending, so `RunToEnd`'s waits are bounded only by its own
    // cap.
    EXPECT_EQ(controller->NoCommunicationDeadline(), Clock::time_point::max());

    silent = false;
    states.clear();
    // `Retry` reuses the same controller and operation. The hook first sees state 0 (idle), then
    // the whole write from the first task.
    controller->Retry();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(controller->State(), pcsWriteSucceeded);
    EXPECT_EQ(states, (std::vector<int>{0, 9, 10, 9, 10, 9, 10, 9, 10, 12}));
}

// A fault in the middle of an operation: its error state and message; Retry then starts
// again from the first task and ends well.
TEST_F(ControllerFixture, FailureInTheMiddleAndRetry) {
    TZimraProgram program;
    testing::FillProgram(program, {3, 4, 2, 5});
    TZimraRecipe recipe;
    testing::FillRecipe(program, recipe, 1);
    struct Case {
        const char* Name;
        TProgramComMode Mode;
        int Options;
        std::function<void()> Fault;
        uint8_t State;
        const char* Message;
    };
    // Each case installs one fault, runs one operation, expects its error state and message, then
    // clears the fault and checks that `Retry` succeeds.
    const std::vector<Case> cases{
        {"busy on the 6th write", TProgramComMode::WriteProgram, 0,
         [&] { EXPECT_EQ(SimCommand("transfer busy 6"), "ok"); }, pcsWriteFailed,
         "Error writing program to device"},
        {"silent from the 5th write", TProgramComMode::WriteProgram, 0, [&] { silentAfterWrites = 4; },
         pcsWriteFailed, "Error writing program to device"},
        {"flash save refused", TProgramComMode::WriteProgram, TProgramComController::UseFlash,
         [&] { refused.insert(84); }, pcsFlashSaveFailed, " Error writing program tot FLASH"},
        {"read line refused", TProgramComMode::ReadProgram, 0,
         [&] { EXPECT_EQ(SimCommand("transfer busy 8"), "ok"); }, pcsReadFailed,
         " Error reading program from device"},
        {"recipe load refused", TProgramComMode::ReadRecipe, TProgramComController::UseFlash,
         [&] { refused.insert(93); }, pcsFlashLoadFailed, " Error loading recipe from FLASH"},
        {"too few recipe values", TProgramComMode::ReadRecipe, 0,
         [&] {
             std::lock_guard lock(sim.Mutex());
             sim.Recipe().Recipes.Working(1).pop_back();
         },
         pcsReadFailed, " Error reading recipe from device"},
    };
    // The program and the recipe are written with the flash in every case, so each read-type fault
    // has data to read and to load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The controller holds the program and the recipe, written with the flash.
        NewController();
        ASSERT_TRUE(controller->WriteProgram(program, TProgramComController::UseFlash));
        ASSERT_TRUE(RunToEnd());
        NewController();
        ASSERT_TRUE(controller->WriteRecipe(recipe, TProgramComController::UseFlash));
        ASSERT_TRUE(RunToEnd());
        ASSERT_EQ(controller->State(), pcsWriteSucceeded);

        // The fault is armed only after those writes, so it hits the operation under test alone.
        c.Fault();
        NewController();
        TZimraRecipe read = recipe;
        // The return values are not checked here; the state after `RunToEnd` is what the case
        // asserts.
        switch (c.Mode) {
            case TProgramComMode::WriteProgram: controller->WriteProgram(program, c.Options); break;
            case TProgramComMode::ReadProgram: controller->ReadProgram(c.Options); break;
            default: controller->ReadRecipe(read, c.Options); break;
        }
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(controller->State(), c.State) << controller->FailureReason();
        EXPECT_EQ(controller->Message(), c.Message);
        EXPECT_EQ(controller->Colour(), TProgramComColour::Error);
        EXPECT_FALSE(controller->Succeeded());

        // The fault goes away; Retry reads or writes every task again from the first.
        {
            // The link reads these fields on the worker thread, so they are reset under the same
            // mutex.
            std::lock_guard lock(mutex);
            silent = false;
            silentAfterWrites = -1;
            refused.clear();
        }
        EXPECT_EQ(SimCommand("transfer clear"), "ok");
        // The value popped from task index 1 is put back: the last item's value, the one the write
        // had stored at the end.
        if (std::string(c.Name) == "too few recipe values") {
            std::lock_guard lock(sim.Mutex());
            sim.Recipe().Recipes.Working(1).push_back(recipe.Task(1).Items().back().Value);
        }
        states.clear();
        controller->Retry();
        ASSERT_TRUE(RunToEnd());
        EXPECT_TRUE(controller->Succeeded())
            << int(controller->State()) << " " << controller->FailureReason();
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states[0], pcsIdle);
        EXPECT_EQ(states[1], c.Mode == TProgramComMode::WriteProgram ? pcsWriteStarted : pcsReadStarted);
        // After the retry the controller has reached task index 3, the last of the simulator's
        // four tasks.
        EXPECT_EQ(controller->TaskIndex(), 3);
        if (c.Mode == TProgramComMode::ReadProgram) {
            const auto readBack = controller->TakeProgram();
            for (int t = 0; t < 4; ++t)
                EXPECT_EQ(readBack->Task(t).Steps(), WithoutComments(program.Task(t).Steps()));
        }
        if (c.Mode == TProgramComMode::ReadRecipe) {
            for (int t = 0; t < 4; ++t) EXPECT_EQ(read.Task(t).Items(), recipe.Task(t).Items()) << t;
        }
    }
}

// What the controller's task count allows: no tasks at all, fewer tasks than the document
// holds steps for (refused before anything is written), more tasks than the document has
// (the missing ones written empty).
TEST_F(ControllerFixture, TaskCountsThatDoNotFitTheDocument) {
    TZimraProgram program;
    // Six tasks, of which only the first four hold steps.
    testing::FillProgram(program, {2, 2, 2, 2, 0, 0});
    SimTasks(0);
    ASSERT_TRUE(controller->WriteProgram(program, 0));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(controller->State(), pcsTaskCountDiffers);
    EXPECT_EQ(controller->Message(), "Tasks in program differs from device");
    // A refusal comes before any request of function 85 or 82 is sent.
    EXPECT_EQ(Count(85) + Count(82), 0u);

    SimTasks(3);
    NewController();
    ASSERT_TRUE(controller->WriteProgram(program, 0));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(controller->State(), pcsTaskCountDiffers);
    EXPECT_EQ(Count(85) + Count(82), 0u);
    TZimraRecipe recipe;
    testing::FillRecipe(program, recipe, 1);
    NewController();
    ASSERT_TRUE(controller->WriteRecipe(recipe, 0));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(controller->Message(), "Tasks in recipe differs from device");

    // The empty tasks beyond the controller's are no reason to refuse.
    SimTasks(4);
    NewController();
    ASSERT_TRUE(controller->WriteProgram(program, 0));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(controller->State(), pcsWriteSucceeded);

    // A document of two tasks on a controller of four: tasks 3 and 4 are cleared.
    TZimraProgram shorter;
    testing::FillProgram(shorter, {1, 3});
    NewController();
    ASSERT_TRUE(controller->WriteProgram(shorter, 0));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(controller->State(), pcsWriteSucceeded);
    EXPECT_EQ(SimProgram(1), WithoutComments(shorter.Task(1).Steps()));
    // The simulator's tasks 3 and 4 hold nothing after the two-task write.
    EXPECT_TRUE(SimProgram(2).empty());
    EXPECT_TRUE(SimProgram(3).empty());
}

TEST_F(ControllerFixture, HooksReachTheMainThreadAndCloseEndsThem) {
    TZimraProgram program;
    // Twenty steps in the first task give the progress hook many intermediate values.
    testing::FillProgram(program, {20, 0, 0, 0});
    // Handlers of the connected device are set while the worker is parked.
    connected.SetOnIdentified([&](TOxSbcDevice& d) {
        d.SetIdentifyNeeded(false);
        invoker.Wake();
    });
    std::vector<std::string> texts;
    std::vector<int> progress;
    controller->SetOnJobStateChange([&](TProgramComController& c) {
        EXPECT_TRUE(invoker.IsMainThread());
        texts.push_back(c.StatusText());
    });
    controller->SetOnProgress([&](TProgramComController& c) {
        EXPECT_TRUE(invoker.IsMainThread());
        progress.push_back(c.Progress());
    });
    ASSERT_TRUE(controller->WriteProgram(program, TProgramComController::UseFlash));
    // A second call while the first operation is under way is refused and leaves that operation
    // running.
    EXPECT_FALSE(controller->WriteProgram(program, 0));  // one operation per controller
    ASSERT_TRUE(RunToEnd());
    // `ModuleCount` reflects the last task written, which has no steps.
    EXPECT_EQ(controller->ModuleCount(), 0);  // the last task written is empty
    EXPECT_EQ(controller->StatusText(), "Ready");
    for (const char* text : {"Writing program to device", "Clear active program from device",
                             "Save program to device flash memory"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    // Only the first 19 progress values are checked for order, and the last value must be 100.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.begin() + 19));

    // After Close the worker is back on the connected device, which it identifies.
    controller->Close();
    // Once closed, the controller starts no new operation.
    EXPECT_FALSE(controller->ReadProgram());
    const size_t before = states.size();
    // Identification of the connected device is observed through its id code becoming non-zero
    // within 10 s.
    EXPECT_TRUE(invoker.WaitServing([&] { return connected.IdCode() != 0; }, Clock::now() + 10s));
    // No state hook fires after `Close`, even though the worker carries on with the device.
    EXPECT_EQ(states.size(), before);
}

}  // namespace
}  // namespace ryvorn
