// SPDX-License-Identifier: MIT
// The Interpreter, Program and Recipe modules against exact bytes (requests, scrambling,
// replies, status, function codes, the data area), and the program and recipe jobs cycle
// by cycle over a scripted controller.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "base/log.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/program_module.h"
#include "device/modules/recipe_module.h"
#include "device/sbc_device.h"
#include "link/encrypt.h"
#include "tests/device/module_cases.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn {
namespace {

using testing::Bytes;
using testing::Join;
using D = TOxSbcDevice;
using S = TOxModuleStatus;

// Tests the interpreter, program and recipe modules by answering their requests from a scripted
// link and checking the exact request bytes, the status, the progress and the data each module
// keeps. The helpers build big-endian words and longs, scrambled payloads, and line and value
// frames. Each table row runs on a fresh device through RunCases, which gives the shared
// RunModuleCases one function code per table. Several prepare steps run an Interpreter Info first,
// because the parsers depend on the reported counts and version. The TransferJobs fixture then
// drives whole jobs through device.Process cycle by cycle, recording job states and time-outs. The
// one-byte replies are used this way: 'U' gives Ok, 'S' gives Busy, and 'X' ends a read.
const Bytes U{'U'}, Busy{'S'}, X{'X'};

// Only the low 16 bits are sent, high byte first: Word(0x5123) gives {0x51, 0x23}.
Bytes Word(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
// Four bytes, most significant first; Long(-2u) gives {0xFF, 0xFF, 0xFF, 0xFE}, which is the tail
// of the write-register request below.
Bytes Long(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

// The payload as the controller sees it on the wire with this passphrase: every byte from
// the third on through a scrambler started afresh.
Bytes Scrambled(Bytes payload, const std::string& passphrase) {
    // Each call builds its own scrambler, so every frame of a case is scrambled from the same
    // starting state rather than continuing from the previous frame.
    TEncrypt scrambler(passphrase);
    // The first two bytes stay plain; for {0x78, 0x52, a, b}, the bytes a and b go through Process
    // in that order.
    for (size_t i = 2; i < payload.size(); ++i) payload[i] = scrambler.Process(payload[i]);
    return payload;
}

// The Interpreter Info of a controller with these counts and interpreter version.
Bytes InterpreterInfo(uint8_t tasks, uint8_t registers, uint16_t version) {
    // Ten bytes: the header, the four counts (tasks, registers, 1, 0), the version word, then 3 as
    // the build word. InterpreterInfo(2, 2, 257) therefore yields Counts {2, 2, 1, 0}, version 257
    // and build 3.
    return Join({{0x78, 0x46, tasks, registers, 1, 0}, Word(version), Word(3)});
}

// A program line reply: instruction 0 takes two parameters, 19 three.
Bytes LineReply(uint16_t total, uint16_t step, uint16_t instruction, uint8_t count, uint32_t a,
                std::optional<uint32_t> b, std::vector<uint32_t> params) {
    // The layout is header, total, step, instruction, a zero byte, the parameter count, then A.
    // With B and two parameters the reply is 2+2+2+2+2+4+4+8 = 26 bytes; without B it is 22.
    Bytes reply = Join({{0x78, 0x51}, Word(total), Word(step), Word(instruction), {0, count}, Long(a)});
    // B is appended only when given; the version-256 rows omit it, matching a module that reads B
    // only from version 257 on.
    if (b) reply = Join({reply, Long(*b)});
    // The parameters are not checked against count, so a row can announce 3 and carry 2, as the
    // "shorter than its instruction's parameters" case does.
    for (uint32_t p : params) reply = Join({reply, Long(p)});
    return reply;
}

// Builds the expected step. A becomes RecipeMask, B becomes OptionMask, and params fill the front
// of Params while the rest keeps its default value.
TProgramStep Step(int16_t line, uint16_t id, int16_t count, uint32_t a, uint32_t b,
                  std::vector<int32_t> params) {
    TProgramStep s;
    s.Line = line;
    s.ModuleId = id;
    s.ParamCount = count;
    s.RecipeMask = a;
    s.OptionMask = b;
    std::copy(params.begin(), params.end(), s.Params.begin());
    return s;
}

// ReadLineRequest(1, 4) gives {0x78, 0x51, 0, 1, 4}: the index word, then the program byte.
Bytes ReadLineRequest(uint16_t index, uint8_t program) {
    return Join({{0x78, 0x51}, Word(index), {program}});
}
// ValueRequest(7, 2) gives {0x78, 0x5B, 7, 1, 0, 2}: the recipe byte, a fixed 1, then the index
// word.
Bytes ValueRequest(uint8_t recipe, uint16_t index) { return Join({{0x78, 0x5B, recipe, 1}, Word(index)}); }
// A value reply is 12 bytes; the recipe table below shows that 11 bytes is refused and 13 bytes is
// accepted with its padding ignored.
Bytes ValueReply(uint16_t total, uint8_t recipe, uint16_t index, uint32_t value) {
    return Join({{0x78, 0x5B}, Word(total), {recipe, 1}, Word(index), Long(value)});
}

// What the debugger output received while a test ran.
struct DebugLines {
    // The sink and Take both lock this, so lines pushed while a test reads them are neither lost
    // nor torn.
    std::mutex Mutex;
    std::vector<std::string> Lines;
    // The sink captures this, so the object must outlive any logging; the destructor removes the
    // sink for that reason.
    DebugLines() {
        SetLogSink([this](const std::string& line) {
            std::lock_guard lock(Mutex);
            Lines.push_back(line);
        });
    }
    ~DebugLines() { SetLogSink(nullptr); }
    std::vector<std::string> Take() {
        std::lock_guard lock(Mutex);
        // Exchanging with an empty vector means each Take returns only the lines logged since the
        // previous call; the save and load lines are dropped this way further down.
        return std::exchange(Lines, {});
    }
};

// Every case below shares this queue and link; a case queues the replies and the link hands them
// out one per request.
struct ProgramModules : ::testing::Test {
    testing::ReplyQueue queue;
    // The lambda answers each request with the next queued reply, whatever the first argument. A
    // std::nullopt entry plays a controller that stays silent, which the cases expect to surface
    // as CommunicationError. The queue is declared first, so it exists before the link that reads
    // it.
    testing::ScriptedLink link{[this](int32_t, const Bytes&) { return queue.Next(); }};

    // Runs an Interpreter Info outside the case, as the discovery does before any transfer.
    std::function<void(D&)> WithInterpreter(Bytes info) {
        // The reply is captured by value, so the returned step can run long after WithInterpreter
        // returns.
        return [this, info](D& d) {
            // The reply must be queued before Info runs, or the scripted link would find nothing
            // to answer with.
            queue.Replies.push_back(info);
            ASSERT_TRUE(d.Interpreter().Info());
            // Drains the info request and its time-out, so a case's request and time-out checks
            // see only the operation under test.
            link.Protocol->TakeRequests();
            link.Protocol->TakeTimeouts();
        };
    }
};

using testing::In;
using testing::Op;

// A table of this file serves one function code, given to RunCases, so its rows carry no
// OnUpdate codes: one OnUpdate with that code is expected of every case.
struct Case {
    // Shown in the failure output to identify the row.
    const char* name;
    // The module whose status and OnUpdate calls the case checks.
    std::function<TOxSbcModule&(D&)> module;
    // The call under test; prepare has already run when it starts.
    std::function<bool(D&)> operation;
    // The exact frames expected, in order.
    std::vector<Bytes> requests;
    // One per request, in order; std::nullopt leaves that request unanswered.
    std::vector<std::optional<Bytes>> replies;
    // The module status expected once the operation has finished.
    S status;
    // Runs after the operation to inspect the module's data area.
    std::function<void(D&)> check = nullptr;
    // Sets up the fresh device before the operation, often by running an Interpreter Info.
    std::function<void(D&)> prepare = nullptr;
    uint16_t timeout = 0;            // 0: the protocol thread's default (200 here)
    // Progress is checked only when a row lists values, so rows that omit it assert nothing about
    // OnProgress.
    std::vector<int> progress = {};  // OnProgress percentages; checked when the case names any
};

// Each case on a fresh device: the requests and their time-outs, the status, one OnUpdate
// with the function code of `function`, no reply left unasked, and what the data area
// holds after it.
void RunCases(ProgramModules& f, uint8_t function, const std::vector<Case>& rows) {
    // The rows are converted to the shared case type so one runner serves every table in this
    // file.
    std::vector<testing::ModuleCase> cases;
    for (const Case& r : rows) {
        // Designated initialisers must follow the declaration order of ModuleCase. functions holds
        // the table's single code, and repliesUsedUp makes an unconsumed reply a failure.
        cases.push_back({.name = r.name,
                         .module = r.module,
                         .operation = r.operation,
                         .requests = r.requests,
                         .replies = r.replies,
                         .status = r.status,
                         .functions = {function},
                         .check = r.check,
                         .prepare = r.prepare,
                         .timeout = r.timeout,
                         .progress = r.progress,
                         .repliesUsedUp = true});
    }
    // Runs every case against this fixture's link and queue.
    testing::RunModuleCases(f.link, f.queue, cases);
}

// Info parsing and the validity flag, including replies that are short, too short or missing.
TEST_F(ProgramModules, InterpreterInfo) {
    const auto info = Op(&D::Interpreter, &TOxSbcInterpreterModule::Info);
    const auto in = In(&D::Interpreter);
    // Builds a check of the four counts, the version, the build and the validity flag, so each row
    // states only its numbers.
    const auto shows = [](std::array<uint32_t, 4> counts, uint16_t version, uint16_t build, bool valid) {
        return [=](D& d) {
            EXPECT_EQ(d.Interpreter().Counts(), counts);
            EXPECT_EQ(d.Interpreter().ModuleVersion(), version);
            EXPECT_EQ(d.Interpreter().ModuleBuild(), build);
            EXPECT_EQ(d.Interpreter().InfoValid(), valid);
        };
    };
    // The Info request is just the two header bytes.
    const Bytes req{0x78, 0x46};
    // A 10-byte reply takes its version from bytes 7 and 8 (0x0101 = 257) and its build from the
    // last word (0, 5 = 5). Replies of 9 or 6 bytes still count as valid, with version 256 and
    // build 0. A 5-byte reply is a DataError. The last two rows first run a good Info, so their
    // checks show that a failure clears the validity flag.
    RunCases(*this, ofInfo,
             {
                 // clang-format off
        {"full", in, info, {req}, {Bytes{0x78, 0x46, 3, 4, 1, 2, 0x01, 0x01, 0, 5}}, S::Ok, shows({3, 4, 1, 2}, 257, 5, true)},
        {"short: version 256", in, info, {req}, {Bytes{0x78, 0x46, 3, 4, 1, 2, 0x01, 0x01, 0}}, S::Ok,
         shows({3, 4, 1, 2}, 256, 0, true)},
        {"counts beyond the task table: the table's counts clamped", in, info, {req}, {Bytes{0x78, 0x46, 40, 11, 0, 0}},
         S::Ok, [&](D& d) {
             // Counts keeps 40 and 11 as they were sent.
             shows({40, 11, 0, 0}, 256, 0, true)(d);
             // TaskCount and RegistersPerTask are clamped to the table sizes 16 and 10.
             EXPECT_EQ(d.Interpreter().TaskCount(), 16u);
             EXPECT_EQ(d.Interpreter().RegistersPerTask(), 10u);
         }},
        {"too short: no longer valid", in, info, {req}, {Bytes{0x78, 0x46, 3, 4, 1}}, S::DataError,
         [](D& d) { EXPECT_FALSE(d.Interpreter().InfoValid()); }, WithInterpreter(InterpreterInfo(2, 2, 257))},
        {"unanswered", in, info, {req}, {std::nullopt}, S::CommunicationError,
         [](D& d) { EXPECT_FALSE(d.Interpreter().InfoValid()); }, WithInterpreter(InterpreterInfo(2, 2, 257))},
                 // clang-format on
             });
}

// Query and QueryTask parsing, where the returned flags word decides which fields follow for each
// task.
TEST_F(ProgramModules, InterpreterTaskQueries) {
    const auto in = In(&D::Interpreter);
    const auto query = Op(&D::Interpreter, &TOxSbcInterpreterModule::Query);
    const auto one = Op(&D::Interpreter, &TOxSbcInterpreterModule::QueryTask);
    // Two tasks of two registers.
    const auto twoTasks = WithInterpreter(InterpreterInfo(2, 2, 257));
    // A full 38-byte QueryTask reply switches on extended task data, as the "one task" row proves.
    // Query flags 0x0031 are then set so the Query rows ask for the extra values.
    const auto extended = [&, twoTasks](D& d) {
        twoTasks(d);
        d.Interpreter().SetSelectedTask(1);
        queue.Replies.push_back(Join({{0x78, 0x4D, 0, 0}, Word(0), Long(0), Long(0), Bytes(24, 0)}));
        ASSERT_TRUE(d.Interpreter().QueryTask());
        // Set after QueryTask, because a successful QueryTask resets the flags to AllQueryFlags.
        d.Interpreter().SetQueryFlags(0x0031);
        link.Protocol->TakeRequests();
        link.Protocol->TakeTimeouts();
    };
    // Returns a copy of the task state, so a check reads the state as it stood after the
    // operation.
    const auto task = [](D& d, size_t t) { return d.Interpreter().Tasks()[t]; };
    // Both tasks equal to a default TTaskState proves that a refused reply wrote nothing.
    const auto untouched = [&](D& d) {
        EXPECT_EQ(task(d, 0), TTaskState{});
        EXPECT_EQ(task(d, 1), TTaskState{});
    };
    // Per task: status and both registers (returned flags 3).
    const Bytes statusAndRegisters =
        Join({{0x78, 0x47}, Word(0x0003), Word(7), Long(-1u), Long(2), Word(8), Long(3), Long(4)});
    // Header, status 0x55, registers 10 and -20, four values 1 to 4, then extras 5 and 6; that is
    // 4+2+32 = 38 bytes, matching what the "one task" row checks.
    const Bytes oneTaskReply = Join({{0x78, 0x4D, 0, 0},
                                     Word(0x55),
                                     Long(10),
                                     Long(-20u),
                                     Long(1),
                                     Long(2),
                                     Long(3),
                                     Long(4),
                                     Long(5),
                                     Long(6)});
    // The status of 20 tasks, each its own number; one task of 12 registers, each its own index.
    Bytes manyTasks{0x78, 0x47, 0x00, 0x01};
    // With flags 0x0001, each of the 20 tasks carries only its status word, and that word equals
    // its own task number.
    for (uint16_t t = 0; t < 20; ++t) manyTasks = Join({manyTasks, Word(t)});
    // A QueryTask reply with status 0, then 12 registers, then six longs: four values and two
    // extras.
    Bytes twelveRegisters{0x78, 0x4D, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 12; ++i) twelveRegisters = Join({twelveRegisters, Long(i)});
    // Values 1 to 4 are found only if the parser steps over all 12 registers rather than the 10
    // the table keeps.
    for (uint32_t v = 1; v <= 6; ++v) twelveRegisters = Join({twelveRegisters, Long(v)});
    // The Query request ends with the query flags word: 0x000F by default, and 0x0031 once
    // extended has set it.
    RunCases(
        *this, ofQuery,
        {
            // clang-format off
        {"fields of the returned flags", in, query, {{0x78, 0x47, 0, 0x0F}}, {statusAndRegisters}, S::Ok,
         [&](D& d) {
             // With flags 3, each task sends a status word and then its registers. Task 0 is
             // status 7 with registers -1 and 2; task 1 is status 8 with registers 3 and 4.
             EXPECT_EQ(task(d, 0).Status, 7);
             EXPECT_EQ(task(d, 0).Registers[0], -1);
             EXPECT_EQ(task(d, 1).Registers[1], 4);
             // No value bit in the flags, so the values stay zero.
             EXPECT_EQ(task(d, 1).Values, (std::array<uint32_t, 4>{}));
         }, twoTasks},
        {"value fields", in, query, {{0x78, 0x47, 0, 0x0F}},
         {Join({{0x78, 0x47}, Word(0x000C), Long(1), Long(2), Long(3), Long(4), Long(5), Long(6), Long(7), Long(8)})},
         S::Ok, [&](D& d) { EXPECT_EQ(task(d, 1).Values, (std::array<uint32_t, 4>{5, 6, 7, 8})); }, twoTasks},
        {"extra flags carry nothing without extended task data", in, query, {{0x78, 0x47, 0, 0x0F}},
         {Join({{0x78, 0x47}, Word(0x0031), Word(1), Word(2)})}, S::Ok,
         [&](D& d) { EXPECT_EQ(task(d, 1).Status, 2); }, twoTasks},
        {"extended task data: the extra values", in, query, {{0x78, 0x47, 0, 0x31}},
         {Join({{0x78, 0x47}, Word(0x0031), Word(1), Long(11), Long(12), Word(2), Long(21), Long(22)})}, S::Ok,
         [&](D& d) { EXPECT_EQ(task(d, 1).Extra, (std::array<uint32_t, 2>{21, 22})); }, extended},
        {"one byte short", in, query, {{0x78, 0x47, 0, 0x0F}},
         {Bytes(statusAndRegisters.begin(), statusAndRegisters.end() - 1)}, S::DataError, untouched, twoTasks},
        {"one byte long: what follows the tasks is left", in, query, {{0x78, 0x47, 0, 0x0F}},
         {Join({statusAndRegisters, {0}})}, S::Ok, [&](D& d) { EXPECT_EQ(task(d, 1).Registers[1], 4); }, twoTasks},
        {"more tasks than the table: the first 16 kept", in, query, {{0x78, 0x47, 0, 0x0F}}, {manyTasks}, S::Ok,
         [&](D& d) { EXPECT_EQ(task(d, 15).Status, 15); }, WithInterpreter(InterpreterInfo(20, 12, 257))},
        {"more registers than the table: the values still found after all of them", in, one, {{0x78, 0x4D, 0, 1}},
         {twelveRegisters}, S::Ok,
         [&](D& d) {
             // Task 1's registers are 0 to 11 on the wire; the table keeps only the first ten, so
             // index 9 holds 9.
             EXPECT_EQ(task(d, 1).Registers[9], 9);
             // These are the four longs after all 12 registers, which shows the skip over
             // registers 10 and 11 took place.
             EXPECT_EQ(task(d, 1).Values, (std::array<uint32_t, 4>{1, 2, 3, 4}));
         }, [&](D& d) { WithInterpreter(InterpreterInfo(2, 12, 257))(d); d.Interpreter().SetSelectedTask(1); }},
        {"one task", in, one, {{0x78, 0x4D, 0, 1}}, {oneTaskReply}, S::Ok,
         [&](D& d) {
             // The layout of oneTaskReply, read back field by field into task 1, the selected
             // task.
             EXPECT_EQ(task(d, 1).Status, 0x55);
             EXPECT_EQ(task(d, 1).Registers[1], -20);
             EXPECT_EQ(task(d, 1).Values, (std::array<uint32_t, 4>{1, 2, 3, 4}));
             EXPECT_EQ(task(d, 1).Extra, (std::array<uint32_t, 2>{5, 6}));
             // A full reply of this length switches on extended task data.
             EXPECT_TRUE(d.Interpreter().ExtendedTaskData());
             // A successful QueryTask resets the query flags to AllQueryFlags.
             EXPECT_EQ(d.Interpreter().QueryFlags(), TOxSbcInterpreterModule::AllQueryFlags);
         }, [&, twoTasks](D& d) { twoTasks(d); d.Interpreter().SetSelectedTask(1); }},
        {"one task short", in, one, {{0x78, 0x4D, 0, 0}}, {Bytes(oneTaskReply.begin(), oneTaskReply.end() - 1)},
         S::DataError, [&](D& d) { untouched(d); EXPECT_FALSE(d.Interpreter().ExtendedTaskData()); }, twoTasks},
            // clang-format on
        });
}

// The write-register, select, query-select, command and information requests, with their replies
// and the flags each one lowers.
TEST_F(ProgramModules, InterpreterSelectionsCommandsAndInformation) {
    const auto in = In(&D::Interpreter);
    // After this the select request carries 2, 7 and 9 in the order they were set.
    const auto selectTask = [](D& d) {
        d.Interpreter().SetSelectedTask(2);
        d.Interpreter().SetSelections(2, 7, 9);
    };
    RunCases(*this, ofWrite,
             {
                 {"write register",
                  in,
                  Op(&D::Interpreter, &TOxSbcInterpreterModule::WriteRegister),
                  {{0x78, 0x48, 1, 4, 0xFF, 0xFF, 0xFF, 0xFE}},
                  {U},
                  S::Ok,
                  nullptr,
                  [](D& d) { d.Interpreter().SetRegisterWrite(1, 4, -2); }},
                 {"write register busy",
                  in,
                  Op(&D::Interpreter, &TOxSbcInterpreterModule::WriteRegister),
                  {{0x78, 0x48, 0, 0, 0, 0, 0, 0}},
                  {Busy},
                  S::Busy},
             });
    RunCases(*this, ofSelect,
             {{"select",
               in,
               Op(&D::Interpreter, &TOxSbcInterpreterModule::Select),
               {{0x78, 0x49, 2, 7, 9}},
               {U},
               S::Ok,
               [](D& d) {
                   // The flag is lowered after the reply, unless a newer selection was given
                   // meanwhile: that one still goes out.
                   TOxSbcInterpreterModule& interpreter = d.Interpreter();
                   // Raising the flag by hand stands in for the state it has while a request is
                   // pending.
                   interpreter.SelectRequest = true;
                   interpreter.EndSelect();
                   EXPECT_FALSE(interpreter.SelectRequest);
                   // A selection set between the request and EndSelect counts as a newer
                   // selection.
                   interpreter.SetSelections(1, 1, 1);
                   interpreter.SelectRequest = true;
                   interpreter.EndSelect();
                   EXPECT_TRUE(interpreter.SelectRequest);
               },
               selectTask},
              {"select while the selections are read back",
               in,
               Op(&D::Interpreter, &TOxSbcInterpreterModule::Select),
               {{0x78, 0x49, 2, 7, 9}},
               {U},
               S::Ok,
               nullptr,
               [&](D& d) {
                   // A reading moves the selected task and rewrites the table: the selection
                   // given goes out as it was given.
                   selectTask(d);
                   d.Interpreter().SetSelectedTask(3);
               }}});
    // The request carries the selected task; the 5-byte reply gives that task's program and recipe
    // selections. The 6-byte "long" row is refused and leaves task 0 at 0.
    const auto querySelect = Op(&D::Interpreter, &TOxSbcInterpreterModule::QuerySelect);
    RunCases(*this, ofQuerySelect,
             {
                 {"query select",
                  in,
                  querySelect,
                  {{0x78, 0x4A, 3}},
                  {Bytes{0x78, 0x4A, 0, 5, 6}},
                  S::Ok,
                  [](D& d) {
                      EXPECT_EQ(d.Interpreter().Tasks()[3].ProgramSelection, 5);
                      EXPECT_EQ(d.Interpreter().Tasks()[3].RecipeSelection, 6);
                  },
                  [](D& d) { d.Interpreter().SetSelectedTask(3); }},
                 {"query select long",
                  in,
                  querySelect,
                  {{0x78, 0x4A, 0}},
                  {Bytes{0x78, 0x4A, 0, 5, 6, 0}},
                  S::DataError,
                  [](D& d) { EXPECT_EQ(d.Interpreter().Tasks()[0].ProgramSelection, 0); }},
             });
    // Mask 0x0005 selects command words 0 and 2, so only those two words go out, after the mask.
    const auto commands = [](D& d) {
        d.Interpreter().SetCommandMask(0x0005);
        d.Interpreter().SetCommandWord(0, 0x0102);
        d.Interpreter().SetCommandWord(1, 0xFFFF);  // not in the mask
        d.Interpreter().SetCommandWord(2, 0x0304);
    };
    const auto command = Op(&D::Interpreter, &TOxSbcInterpreterModule::Command);
    // Header, mask 0x0005, then 0x0102 and 0x0304; the 0xFFFF of word 1 is left out.
    const Bytes commandRequest{0x78, 0x4B, 0, 5, 1, 2, 3, 4};
    RunCases(*this, ofCommand,
             {
                 {"command",
                  in,
                  command,
                  {commandRequest},
                  {Bytes{0x78, 0x4B, 0, 0, 0, 0x11, 0, 0x33}},
                  S::Ok,
                  [](D& d) {
                      // After two bytes, the reply holds one response word per masked task: 0x11
                      // for task 0 and 0x33 for task 2. Task 1 is not in the mask and stays 0.
                      const auto tasks = d.Interpreter().Tasks();
                      EXPECT_EQ(tasks[0].ResponseWord, 0x11);
                      EXPECT_EQ(tasks[1].ResponseWord, 0);
                      EXPECT_EQ(tasks[2].ResponseWord, 0x33);
                      // A command given after this one was read is not lowered with it.
                      TOxSbcInterpreterModule& interpreter = d.Interpreter();
                      interpreter.SetCommandWord(3, 1);
                      interpreter.CommandRequest = true;
                      interpreter.EndCommand();
                      EXPECT_TRUE(interpreter.CommandRequest);
                  },
                  commands},
                 {"command short",
                  in,
                  command,
                  {commandRequest},
                  {Bytes{0x78, 0x4B, 0, 0, 0, 0x11}},
                  S::DataError,
                  [](D& d) { EXPECT_EQ(d.Interpreter().Tasks()[0].ResponseWord, 0); },
                  commands},
             });
    // A 16-byte field padded with zeros. A 16-character text fills it completely with no
    // terminator, and the row below still reads all of it.
    const auto text = [](const char* t) {
        Bytes b(16, 0);
        std::copy(t, t + std::strlen(t), b.begin());
        return b;
    };
    // Header, two zero bytes, then four words. A full information reply is this 12-byte head plus
    // three 16-byte texts, 60 bytes in all.
    const Bytes head = Join({{0x78, 0x4C, 0, 0}, Word(1), Word(0x5123), Word(3), Word(4)});
    const auto information = Op(&D::Interpreter, &TOxSbcInterpreterModule::Information);
    const auto atIndex = [](D& d) { d.Interpreter().SetInformationIndex(6); };
    // The short form is 52 bytes, and its last text runs to the end of the reply. A 53-byte reply
    // matches neither length and is a DataError that leaves the first text empty.
    RunCases(*this, ofRead,
             {
                 {"information",
                  in,
                  information,
                  {{0x78, 0x4C, 0, 6}},
                  {Join({head, text("Batch"), text("0123456789ABCDEF"), text("")})},
                  S::Ok,
                  [](D& d) {
                      // The index is the one set with SetInformationIndex, not a field read from
                      // the reply.
                      const TInterpreterInformation i = d.Interpreter().InformationRecord();
                      EXPECT_EQ(i.Index, 6);
                      EXPECT_EQ(i.Values, (std::array<uint16_t, 4>{1, 0x5123, 3, 4}));
                      // SecondHigh and SecondLow split the second value 0x5123 into 5 and 0x123.
                      EXPECT_EQ(i.SecondHigh(), 5);
                      EXPECT_EQ(i.SecondLow(), 0x123);
                      EXPECT_EQ(i.Texts, (std::array<std::string, 3>{"Batch", "0123456789ABCDEF", ""}));
                  },
                  atIndex},
                 {"information short form: the last text ends with the reply",
                  in,
                  information,
                  {{0x78, 0x4C, 0, 6}},
                  {Join({head, text("A"), text("B"), Bytes{'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}})},
                  S::Ok,
                  [](D& d) {
                      // Eight bytes are left for the third text, so it reads "CDEFGHIJ" without a
                      // terminator.
                      EXPECT_EQ(d.Interpreter().InformationRecord().Texts,
                                (std::array<std::string, 3>{"A", "B", "CDEFGHIJ"}));
                  },
                  atIndex},
                 {"information of another length",
                  in,
                  information,
                  {{0x78, 0x4C, 0, 0}},
                  {Join({head, Bytes(40, 'x'), Bytes{0}})},
                  S::DataError,
                  [](D& d) { EXPECT_EQ(d.Interpreter().InformationRecord().Texts[0], ""); }},
             });
}

// A single Process cycle serves Info by itself; a later cycle serves the remaining flags in a
// fixed order and clears each one that was answered.
TEST_F(ProgramModules, InterpreterProcessServesInfoAloneAndClearsAnsweredFlagsWithoutAHandler) {
    D device(0, link.Prot.get());
    TOxSbcInterpreterModule& m = device.Interpreter();
    // Every flag except Info, in the order their requests are expected to go out.
    TRequestFlag* flags[] = {&m.QueryRequest,      &m.QueryTaskRequest,   &m.WriteRegisterRequest,
                             &m.SelectRequest,     &m.QuerySelectRequest, &m.CommandRequest,
                             &m.InformationRequest};
    // With Info raised alongside all the others, Info must be served first and by itself.
    m.InfoRequest = true;
    for (TRequestFlag* flag : flags) *flag = true;
    // One silent reply leaves Info unanswered.
    queue.Replies = {std::nullopt};
    m.Process();
    // Only the Info request goes out, even though all seven other flags are raised.
    EXPECT_EQ(link.Protocol->TakeRequests(), (std::vector<Bytes>{{0x78, 0x46}}));
    EXPECT_TRUE(m.InfoRequest) << "no reply: asked again next cycle";
    // A 6-byte Info is valid, with version 256.
    queue.Replies = {Bytes{0x78, 0x46, 0, 0, 0, 0}};
    m.Process();
    EXPECT_FALSE(m.InfoRequest);
    // This cycle again sends only the Info request, and the others wait.
    EXPECT_EQ(link.Protocol->TakeRequests().size(), 1u);
    // Then the others in their order, each answered (whatever its status) and cleared.
    queue.Replies.assign(7, Bytes{'U'});
    m.Process();
    // The frames built from the default values: task 0, flags 0x000F for Query, and an empty
    // command mask with no words.
    const std::vector<Bytes> order{{0x78, 0x47, 0, 0x0F}, {0x78, 0x4D, 0, 0}, {0x78, 0x48, 0, 0, 0, 0, 0, 0},
                                   {0x78, 0x49, 0, 0, 0}, {0x78, 0x4A, 0},    {0x78, 0x4B, 0, 0},
                                   {0x78, 0x4C, 0, 0}};
    EXPECT_EQ(link.Protocol->TakeRequests(), order);
    for (TRequestFlag* flag : flags) EXPECT_FALSE(*flag);
    // A view that listens keeps its flag raised: it polls.
    m.OnUpdate = [](TOxModule&, uint8_t) {};
    m.QueryRequest = true;
    // Flags 0 means no task data follows, so these four bytes are a complete reply.
    queue.Replies = {Bytes{0x78, 0x47, 0, 0}};
    m.Process();
    EXPECT_TRUE(m.QueryRequest);
    // Only CancelRequests lowers a flag that a listener keeps raised.
    m.CancelRequests();
    EXPECT_FALSE(m.QueryRequest);
}

// Reads a program line by line until X, with scrambling, version-dependent B, progress and the
// ways a read fails.
TEST_F(ProgramModules, ProgramRead) {
    const auto in = In(&D::Program);
    const auto read = Op(&D::Program, &TOxSbcProgramModule::Read);
    const auto v257 = WithInterpreter(InterpreterInfo(2, 2, 257));
    const auto v256 = WithInterpreter(InterpreterInfo(2, 2, 256));
    // Stores a stale line for program number program, so each check also shows that the read
    // replaced it.
    const auto task = [](uint8_t program, auto version) {
        return [=](D& d) {
            version(d);
            // The stale line, to be replaced by the read.
            d.Program().SetProgram({program, 0, {Step(9, 1, 1, 1, 1, {})}});  // a line left from before
        };
    };
    const auto lines = [](std::vector<TProgramStep> expected) {
        return [=](D& d) { EXPECT_EQ(d.Program().Snapshot().Lines, expected); };
    };
    // The parameter -1 is sent as -1u and must come back as -1.
    const TProgramStep first = Step(0, 0, 2, 0x10, 0x20, {-1, 2});
    const TProgramStep second = Step(1, 19, 3, 0, 0x40, {7, 8, 9});
    const Bytes firstReply = LineReply(2, 0, 0, 2, 0x10, 0x20, {-1u, 2});
    const Bytes secondReply = LineReply(2, 1, 19, 3, 0, 0x40, {7, 8, 9});
    const std::string pass = "Sesame12";
    const auto scrambled = [&](auto prepare) {
        return [=](D& d) {
            prepare(d);
            // A static scrambler outlives the lambda call, because the device keeps only the
            // pointer; all calls of this lambda share it.
            static TEncrypt scrambler(pass);
            d.SetEncrypt(&scrambler);
        };
    };
    // With a total of 2, progress is 50 after the first line, 100 after the second, and 100 again
    // at X. A total of 0 jumps straight to 100. Instruction 79, a missing parameter, a short non-X
    // reply, Busy or silence each stop the read and keep the lines taken so far.
    RunCases(*this, ofRead,
             {
                 // clang-format off
        {"two lines with B", in, read, {ReadLineRequest(0, 4), ReadLineRequest(1, 4), ReadLineRequest(2, 4)},
         {firstReply, secondReply, X}, S::Ok, lines({first, second}), task(4, v257), 200, {50, 100, 100}},
        {"version 256: lines without B", in, read, {ReadLineRequest(0, 4), ReadLineRequest(1, 4)},
         {LineReply(1, 0, 0, 2, 0x10, std::nullopt, {-1u, 2}), X}, S::Ok,
         lines({Step(0, 0, 2, 0x10, 0, {-1, 2})}), task(4, v256)},
        {"scrambled replies", in, read, {ReadLineRequest(0, 4), ReadLineRequest(1, 4), ReadLineRequest(2, 4)},
         {Scrambled(firstReply, pass), Scrambled(secondReply, pass), X}, S::Ok, lines({first, second}),
         scrambled(task(4, v257))},
        {"an early X: an empty program", in, read, {ReadLineRequest(0, 4)}, {X}, S::Ok, lines({}), task(4, v257), 200,
         {100}},
        {"a total of 0 is complete", in, read, {ReadLineRequest(0, 4), ReadLineRequest(1, 4)},
         {LineReply(0, 0, 0, 2, 0x10, 0x20, {-1u, 2}), X}, S::Ok, lines({first}), task(4, v257), 200, {100, 100}},
        {"instruction 79 ends the read", in, read, {ReadLineRequest(0, 4), ReadLineRequest(1, 4)},
         {firstReply, LineReply(2, 1, 79, 2, 0, 0, {1, 2})}, S::DataError, lines({first}), task(4, v257)},
        {"a line shorter than its instruction's parameters", in, read, {ReadLineRequest(0, 4)},
         {LineReply(2, 1, 19, 3, 0, 0x40, {7, 8})}, S::DataError, lines({}), task(4, v257)},
        {"busy", in, read, {ReadLineRequest(0, 4), ReadLineRequest(1, 4)}, {firstReply, Busy}, S::Busy,
         lines({first}), task(4, v257)},
        {"a short reply other than X", in, read, {ReadLineRequest(0, 4)}, {Bytes(firstReply.begin(), firstReply.begin() + 13)},
         S::DataError, lines({}), task(4, v257)},
        {"unanswered", in, read, {ReadLineRequest(0, 4), ReadLineRequest(1, 4)}, {firstReply, std::nullopt},
         S::CommunicationError, lines({first}), task(4, v257)},
                 // clang-format on
             });
}

// A controller that never sends X must not keep a read going forever.
TEST_F(ProgramModules, AReadEndsAtTheIndexLimitOfAControllerThatNeverEndsItsProgram) {
    // The controller announces 3 lines and answers every index with a line.
    std::vector<Bytes> seen;
    // Every index is answered with the same line claiming a total of 3, so X never comes.
    testing::ScriptedLink endless{[&](int32_t, const Bytes& request) -> std::optional<Bytes> {
        seen.push_back(request);
        // No B, and the stored data the default device starts with, which gives program 0.
        return LineReply(3, 0, 0, 2, 0, std::nullopt, {0, 0});
    }};
    D device(0, endless.Prot.get());
    // Read returns true and reports the failure through its status.
    EXPECT_TRUE(device.Program().Read());
    EXPECT_EQ(device.Program().Status(), S::DataError);
    // Far past the total it announced, the read gives up; it never holds the worker.
    ASSERT_GT(seen.size(), 3u);
    EXPECT_LE(seen.size(), 65536u);
    // The indices ran 0, 1, 2 and on without a gap.
    EXPECT_EQ(seen.back(), ReadLineRequest(static_cast<uint16_t>(seen.size() - 1), 0));
    // The reply to the last request was not kept, so the lines number one fewer than the requests.
    EXPECT_EQ(device.Program().Snapshot().Lines.size(), seen.size() - 1);
}

// Verify reads the controller's lines and compares them with the stored ones; the count is how
// many controller lines were compared with a stored line.
TEST_F(ProgramModules, ProgramVerify) {
    const auto in = In(&D::Program);
    const auto verify = Op(&D::Program, &TOxSbcProgramModule::Verify);
    const TProgramStep first = Step(0, 0, 2, 0x10, 0x20, {-1, 2});
    const TProgramStep second = Step(1, 19, 3, 0, 0x40, {7, 8, 9});
    const Bytes firstReply = LineReply(2, 0, 0, 2, 0x10, 0x20, {-1u, 2});
    const Bytes secondReply = LineReply(2, 1, 19, 3, 0, 0x40, {7, 8, 9});
    // Stores the given lines as program 5 after an Info of the given version, so the walk requests
    // carry program 5.
    const auto stored = [this](uint16_t version, std::vector<TProgramStep> lines) {
        return [=, this](D& d) {
            WithInterpreter(InterpreterInfo(2, 2, version))(d);
            d.Program().SetProgram({5, 0, lines});
        };
    };
    // Every row also checks that verify leaves both stored lines in place.
    const auto result = [](bool equal, uint32_t count) {
        return [=](D& d) {
            EXPECT_EQ(d.Program().VerifyResult(), (TVerifyResult{equal, count}));
            EXPECT_EQ(d.Program().Snapshot().Lines.size(), 2u) << "verify never changes the lines";
        };
    };
    // The full walk reads indices 0 to 2, where the third request finds X or an extra line.
    const std::vector<Bytes> walk{ReadLineRequest(0, 5), ReadLineRequest(1, 5), ReadLineRequest(2, 5)};
    // Rows that stop at the second line after a difference, or at silence, send only these two
    // requests.
    const std::vector<Bytes> two(walk.begin(), walk.begin() + 2);
    // The reading stops at the first difference: a differing parameter gives false with count 2, a
    // missing line gives false with 1, and a controller line with no stored counterpart gives
    // false with 2.
    RunCases(*this, ofVerify,
             {
                 // clang-format off
        {"equal", in, verify, walk, {firstReply, secondReply, X}, S::Ok, result(true, 2), stored(257, {first, second})},
        {"a parameter differs", in, verify, two, {firstReply, LineReply(2, 1, 19, 3, 0, 0x40, {7, 8, 10})}, S::Ok,
         result(false, 2), stored(257, {first, second})},
        {"B differs from version 257 on", in, verify, {ReadLineRequest(0, 5)},
         {LineReply(2, 0, 0, 2, 0x10, 0x21, {-1u, 2})}, S::Ok, result(false, 1), stored(257, {first, second})},
        {"B is not compared below 257", in, verify, walk,
         {LineReply(2, 0, 0, 2, 0x10, std::nullopt, {-1u, 2}), LineReply(2, 1, 19, 3, 0, std::nullopt, {7, 8, 9}), X},
         S::Ok, result(true, 2), stored(256, {first, second})},
        {"a line missing in the controller", in, verify, two, {firstReply, X}, S::Ok, result(false, 1),
         stored(257, {first, second})},
        {"a controller line beyond the stored ones", in, verify, walk, {firstReply, secondReply, firstReply}, S::Ok,
         result(false, 2), stored(257, {first, second})},
        {"unanswered", in, verify, two, {firstReply, std::nullopt}, S::CommunicationError, result(false, 1),
         stored(257, {first, second})},
                 // clang-format on
             });
}

// Write, save, load and clear: their request bytes, the parameter limit, scrambling, and what each
// writes to the debug log.
TEST_F(ProgramModules, ProgramWriteSaveLoadAndClear) {
    // Installed first, so every line these cases log is recorded.
    DebugLines debug;
    const auto in = In(&D::Program);
    const auto write = Op(&D::Program, &TOxSbcProgramModule::Write);
    // Forty parameters, zero except indices 31 and 32; only the first 32 are sent, so 31 appears
    // in the request and 32 does not.
    std::vector<int32_t> many(40, 0);
    many[31] = 31;
    many[32] = 32;
    // The first field, 6, appears in write and clear requests; the second, 2, appears only in save
    // and load requests.
    const auto program = [this](uint16_t version, std::vector<TProgramStep> lines) {
        return [=, this](D& d) {
            WithInterpreter(InterpreterInfo(2, 2, version))(d);
            d.Program().SetProgram({6, 2, lines});
        };
    };
    const TProgramStep first = Step(0, 0, 2, 0x10, 0x20, {-1, 2});
    const TProgramStep second = Step(1, 19, 3, 0, 0x40, {7, 8, 9});
    // Header, line index, instruction, 6, the parameter count 2, A, B, then the parameters.
    const Bytes firstRequest =
        Join({{0x78, 0x52}, Word(0), Word(0), {6, 2}, Long(0x10), Long(0x20), Long(-1u), Long(2)});
    const Bytes secondRequest =
        Join({{0x78, 0x52}, Word(1), Word(19), {6, 3}, Long(0), Long(0x40), Long(7), Long(8), Long(9)});
    // ParamCount claims 40, more than the 32 that can be sent.
    TProgramStep wide = Step(0, 44, 40, 0, 0, {});
    std::copy(many.begin(), many.begin() + 32, wide.Params.begin());
    // The count byte is 32, the cap, not the 40 the step claims.
    Bytes wideRequest = Join({{0x78, 0x52}, Word(0), Word(44), {6, 32}, Long(0), Long(0)});
    // Each parameter is cast to uint32_t so negatives would go out as two's complement; here they
    // are all zero or positive.
    for (size_t i = 0; i < 32; ++i) wideRequest = Join({wideRequest, Long(static_cast<uint32_t>(many[i]))});
    const std::string pass = "Sesame12";
    RunCases(
        *this, ofWrite,
        {
            // clang-format off
        {"two lines", in, write, {firstRequest, secondRequest}, {U, U}, S::Ok, nullptr, program(257, {first, second}),
         200, {50, 100}},
        {"version 256 still sends B", in, write, {firstRequest}, {U}, S::Ok, nullptr, program(256, {first})},
        {"at most 32 parameters", in, write, {wideRequest}, {U}, S::Ok, nullptr, program(257, {wide})},
        {"scrambled from byte 2", in, write, {Scrambled(firstRequest, pass), Scrambled(secondRequest, pass)}, {U, U},
         S::Ok, nullptr, [&, this](D& d) {
             program(257, {first, second})(d);
             // Static so the scrambler outlives this call; the device keeps its address.
             static TEncrypt scrambler(pass);
             d.SetEncrypt(&scrambler);
         }},
        {"busy stops the write", in, write, {firstRequest}, {Busy}, S::Busy, nullptr, program(257, {first, second})},
        {"a reply other than U", in, write, {firstRequest}, {X}, S::DataError, nullptr, program(257, {first, second})},
        {"no lines: done without a frame", in, write, {}, {}, S::Ok, nullptr, program(257, {}), 200, {100}},
            // clang-format on
        });
    // One log line per line attempted. Count is the number of stored lines and par is the
    // parameter count after the cap. That gives 2 + 1 + 1 + 2 + 1 + 1 = 8 lines: busy and the
    // non-U reply stop after the first line, and an empty program logs nothing.
    EXPECT_EQ(debug.Take(),
              (std::vector<std::string>{
                  "Interp 6, count 2, line 0, step 0, par 2", "Interp 6, count 2, line 1, step 1, par 3",
                  "Interp 6, count 1, line 0, step 0, par 2", "Interp 6, count 1, line 0, step 0, par 32",
                  "Interp 6, count 2, line 0, step 0, par 2", "Interp 6, count 2, line 1, step 1, par 3",
                  "Interp 6, count 2, line 0, step 0, par 2", "Interp 6, count 2, line 0, step 0, par 2"}));

    // No lines are needed; only 6 and 2 reach the save, load and clear frames.
    const auto numbers = [](D& d) { d.Program().SetProgram({6, 2, {}}); };
    RunCases(*this, ofSave,
             {{"save",
               in,
               Op(&D::Program, &TOxSbcProgramModule::Save),
               {{0x78, 0x54, 6, 2}},
               {U},
               S::Ok,
               nullptr,
               numbers,
               2000}});
    RunCases(*this, ofLoad,
             {{"load",
               in,
               Op(&D::Program, &TOxSbcProgramModule::Load),
               {{0x78, 0x53, 6, 2}},
               {Busy},
               S::Busy,
               nullptr,
               numbers,
               1000}});
    // Drops the save and load lines, so the next check sees the clear log lines alone.
    debug.Take();
    const auto clear = Op(&D::Program, &TOxSbcProgramModule::Clear);
    RunCases(*this, ofClear,
             {
                 {"clear", in, clear, {{0x78, 0x55, 6}}, {U}, S::Ok, nullptr, numbers},
                 {"clear of a module that is not alive",
                  in,
                  clear,
                  {{0x78, 0x55, 6}},
                  {std::nullopt},
                  S::CommunicationError,
                  nullptr,
                  numbers},
             });
    // The successful clear logs one line. The silent one logs "Clear program" and then "Clear
    // program failed".
    EXPECT_EQ(debug.Take(),
              (std::vector<std::string>{"Clear program", "Clear program", "Clear program failed"}));
}

// With several flags raised, Process serves one and leaves the rest for later cycles.
TEST_F(ProgramModules, ProgramAndRecipeProcessServeOnlyTheFirstFlag) {
    D device(0, link.Prot.get());
    TOxSbcProgramModule& program = device.Program();
    program.SetProgram({1, 2, {}});
    // Clear, verify and load are all raised; load goes out first.
    program.ClearRequest = true;
    program.VerifyRequest = true;
    program.LoadRequest = true;
    queue.Replies = {U};
    program.Process();
    EXPECT_EQ(link.Protocol->TakeRequests(), (std::vector<Bytes>{{0x78, 0x53, 1, 2}}));
    EXPECT_TRUE(program.LoadRequest) << "a transfer module's flag stays until its owner clears it";
    program.LoadRequest = false;
    queue.Replies = {X};
    program.Process();
    EXPECT_EQ(link.Protocol->TakeRequests(), (std::vector<Bytes>{ReadLineRequest(0, 1)}));
    // Clears the verify and clear flags that are still pending.
    program.CancelRequests();
    EXPECT_FALSE(program.ClearRequest || program.VerifyRequest);

    TOxSbcRecipeModule& recipe = device.Recipe();
    // Recipe 3 with 4; save goes out ahead of verify, carrying both bytes.
    recipe.SetRecipe({3, 4, {}});
    recipe.VerifyRequest = true;
    recipe.SaveRequest = true;
    queue.Replies = {U};
    recipe.Process();
    EXPECT_EQ(link.Protocol->TakeRequests(), (std::vector<Bytes>{{0x78, 0x5E, 3, 4}}));
}

// Recipe read, verify, write, save and load, checked against exact value frames.
TEST_F(ProgramModules, Recipe) {
    const auto in = In(&D::Recipe);
    const auto read = Op(&D::Recipe, &TOxSbcRecipeModule::Read);
    const auto verify = Op(&D::Recipe, &TOxSbcRecipeModule::Verify);
    const auto write = Op(&D::Recipe, &TOxSbcRecipeModule::Write);
    // Every row uses recipe 7 with 1, which is why the requests carry 7 and 1.
    const auto recipe = [](std::vector<int32_t> values) {
        return [=](D& d) { d.Recipe().SetRecipe({7, 1, values}); };
    };
    const auto values = [](std::vector<int32_t> expected) {
        return [=](D& d) { EXPECT_EQ(d.Recipe().Snapshot().Values, expected); };
    };
    const std::string pass = "Sesame12";
    // Stores the values and makes the device scramble with pass.
    const auto scrambled = [&](std::vector<int32_t> v) {
        return [=](D& d) {
            d.Recipe().SetRecipe({7, 1, v});
            // Static, because the device keeps the pointer after this call returns.
            static TEncrypt scrambler(pass);
            d.SetEncrypt(&scrambler);
        };
    };
    const std::vector<Bytes> walk{ValueRequest(7, 0), ValueRequest(7, 1), ValueRequest(7, 2)};
    const std::vector<Bytes> two(walk.begin(), walk.begin() + 2);
    // -5 goes out as -5u and must read back as -5.
    const Bytes v0 = ValueReply(2, 7, 0, -5u), v1 = ValueReply(2, 7, 1, 300);
    // A stale {9} shows each read replaces the values. With a total of 2, progress runs 50, 100,
    // 100. Eleven bytes, or nine bytes that are not X, is a DataError; thirteen bytes is accepted
    // and the extra byte ignored.
    RunCases(*this, ofRead,
             {
                 // clang-format off
        {"two values", in, read, walk, {v0, v1, X}, S::Ok, values({-5, 300}), recipe({9}), 200, {50, 100, 100}},
        {"scrambled replies", in, read, walk, {Scrambled(v0, pass), Scrambled(v1, pass), X}, S::Ok, values({-5, 300}),
         scrambled({})},
        {"an early X", in, read, {walk[0]}, {X}, S::Ok, values({}), recipe({9})},
        {"11 bytes", in, read, {walk[0]}, {Bytes(v0.begin(), v0.end() - 1)}, S::DataError, values({}), recipe({9})},
        {"9 bytes other than X", in, read, {walk[0]}, {Bytes(v0.begin(), v0.begin() + 9)}, S::DataError, values({}),
         recipe({9})},
        {"13 bytes: the value, then padding", in, read, two, {Join({v0, {0}}), X}, S::Ok, values({-5}), recipe({9})},
        {"busy", in, read, two, {v0, Busy}, S::Busy, values({-5}), recipe({9})},
                 // clang-format on
             });
    // The count is how many controller values were compared with a stored value. A second value
    // beyond the single stored one gives false with 1.
    RunCases(*this, ofVerify,
             {
                 {"equal",
                  in,
                  verify,
                  walk,
                  {v0, v1, X},
                  S::Ok,
                  [](D& d) {
                      EXPECT_EQ(d.Recipe().VerifyResult(), (TVerifyResult{true, 2}));
                  },
                  recipe({-5, 300})},
                 {"a value differs",
                  in,
                  verify,
                  two,
                  {v0, ValueReply(2, 7, 1, 301)},
                  S::Ok,
                  [](D& d) {
                      EXPECT_EQ(d.Recipe().VerifyResult(), (TVerifyResult{false, 2}));
                  },
                  recipe({-5, 300})},
                 {"a value missing",
                  in,
                  verify,
                  two,
                  {v0, X},
                  S::Ok,
                  [](D& d) {
                      EXPECT_EQ(d.Recipe().VerifyResult(), (TVerifyResult{false, 1}));
                  },
                  recipe({-5, 300})},
                 {"a value beyond the stored ones",
                  in,
                  verify,
                  two,
                  {v0, v1},
                  S::Ok,
                  [](D& d) {
                      EXPECT_EQ(d.Recipe().VerifyResult(), (TVerifyResult{false, 1}));
                  },
                  recipe({-5})},
             });
    // Header, recipe 7, 1, the index word, then the value: 10 bytes.
    const Bytes w0 = Join({{0x78, 0x5C, 7, 1}, Word(0), Long(-5u)});
    const Bytes w1 = Join({{0x78, 0x5C, 7, 1}, Word(1), Long(300)});
    RunCases(
        *this, ofWrite,
        {
            {"two values", in, write, {w0, w1}, {U, U}, S::Ok, nullptr, recipe({-5, 300}), 200, {50, 100}},
            {"scrambled",
             in,
             write,
             {Scrambled(w0, pass), Scrambled(w1, pass)},
             {U, U},
             S::Ok,
             nullptr,
             scrambled({-5, 300})},
            {"busy", in, write, {w0}, {Busy}, S::Busy, nullptr, recipe({-5, 300})},
            {"no values", in, write, {}, {}, S::Ok, nullptr, recipe({})},
        });
    // Save waits up to 2000, as the program save does.
    RunCases(*this, ofSave,
             {{"save",
               in,
               Op(&D::Recipe, &TOxSbcRecipeModule::Save),
               {{0x78, 0x5E, 7, 1}},
               {U},
               S::Ok,
               nullptr,
               recipe({}),
               2000}});
    // Load waits up to 1000.
    RunCases(*this, ofLoad,
             {{"load",
               in,
               Op(&D::Recipe, &TOxSbcRecipeModule::Load),
               {{0x78, 0x5D, 7, 1}},
               {U},
               S::Ok,
               nullptr,
               recipe({}),
               1000}});
}

// The jobs, cycle by cycle: the states OnJobStateChange reports, the requests, and how a
// job ends.
struct TransferJobs : ProgramModules {
    D device{0, link.Prot.get()};
    // Each job state reported by OnJobStateChange, in order.
    std::vector<uint8_t> states;
    std::vector<uint8_t> timedOut;  // the state of each OnJobTimeout

    void SetUp() override {
        // With identification off, the requests recorded below are the job's frames alone.
        device.SetIdentifyNeeded(false);
        device.SetOnJobStateChange([this](D& d) { states.push_back(d.JobState()); });
        device.SetOnJobTimeout([this](D&, int code, uint8_t state) {
            // Every time-out in these tests is expected to carry code 0.
            EXPECT_EQ(code, 0);
            timedOut.push_back(state);
        });
    }
    // Cycles until the job is back at state 0 (at most `cycles`).
    void RunJob(int cycles = 20) {
        // The i == 0 term forces one cycle even if JobState is already 0. The cap keeps a job that
        // never returns to 0 from looping forever.
        for (int i = 0; i < cycles && (i == 0 || device.JobState() != 0); ++i) device.Process();
    }
};

struct JobCase {
    const char* name;
    // Stores the data and starts the job, returning whether it started.
    std::function<bool(D&)> start;
    std::vector<std::optional<Bytes>> replies;
    // The job states expected, ending with 0.
    std::vector<uint8_t> states;
    std::vector<Bytes> requests;
    // Optional; runs after the job to check the data area.
    std::function<void(D&)> check = nullptr;
};

// Each job against a controller that answers everything. Clear, save and load each add their own
// pair of states and one frame to the sequence.
TEST_F(TransferJobs, GoodControllers) {
    const TProgramStep line = Step(0, 0, 2, 0x10, 0x20, {-1, 2});
    // Program 3, as the write jobs are started with, and the line's parameter count 2.
    const Bytes lineRequest =
        Join({{0x78, 0x52}, Word(0), Word(0), {3, 2}, Long(0x10), Long(0x20), Long(-1u), Long(2)});
    const auto withLine = [&](D& d) { d.Program().SetProgram({0, 0, {line}}); };
    const auto withValues = [](D& d) { d.Recipe().SetRecipe({0, 0, {5, 6}}); };
    // A program write from StartProgramWriteSave always clears first. The 0-line case sends a
    // clear and a save with no line frame. A load runs the read states 19 and 20 after its own
    // two. The verify job compares one stored line with an immediate X, giving false with 0.
    const std::vector<JobCase> cases{
        // clang-format off
        {"program write", [&](D& d) { withLine(d); return d.StartProgramWrite(3, false); }, {U}, {21, 23, 0},
         {lineRequest}},
        {"program write after a clear", [&](D& d) { withLine(d); return d.StartProgramWrite(3, true); }, {U, U},
         {21, 22, 23, 0}, {{0x78, 0x55, 3}, lineRequest}},
        {"program write and save", [&](D& d) { withLine(d); return d.StartProgramWriteSave(3, 1); }, {U, U, U},
         {21, 22, 23, 24, 25, 0}, {{0x78, 0x55, 3}, lineRequest, {0x78, 0x54, 3, 1}}},
        {"program of 0 lines written with save", [](D& d) { d.Program().SetProgram({}); return d.StartProgramWriteSave(3, 1); },
         {U, U}, {21, 22, 23, 24, 25, 0}, {{0x78, 0x55, 3}, {0x78, 0x54, 3, 1}}},
        {"program read", [&](D& d) { d.Program().SetProgram({0, 0, {line}}); return d.StartProgramRead(3); },
         {LineReply(1, 0, 0, 2, 0x10, std::nullopt, {-1u, 2}), X}, {19, 20, 0}, {ReadLineRequest(0, 3), ReadLineRequest(1, 3)},
         [](D& d) { EXPECT_EQ(d.Program().Snapshot().Lines.size(), 1u); }},
        {"program load", [](D& d) { return d.StartProgramLoad(3, 1); }, {U, X}, {17, 18, 19, 20, 0},
         {{0x78, 0x53, 3, 1}, ReadLineRequest(0, 3)}},
        {"program verify", [&](D& d) { withLine(d); return d.StartProgramVerify(3); }, {X}, {26, 27, 0},
         {ReadLineRequest(0, 3)}, [](D& d) { EXPECT_EQ(d.Program().VerifyResult(), (TVerifyResult{false, 0})); }},
        {"recipe write", [&](D& d) { withValues(d); return d.StartRecipeWrite(2); }, {U, U}, {32, 33, 0},
         {Join({{0x78, 0x5C, 2, 1}, Word(0), Long(5)}), Join({{0x78, 0x5C, 2, 1}, Word(1), Long(6)})}},
        {"recipe write and save", [&](D& d) { withValues(d); return d.StartRecipeWriteSave(2, 4); }, {U, U, U},
         {32, 33, 30, 31, 0},
         {Join({{0x78, 0x5C, 2, 1}, Word(0), Long(5)}), Join({{0x78, 0x5C, 2, 1}, Word(1), Long(6)}), {0x78, 0x5E, 2, 4}}},
        {"recipe read", [&](D& d) { withValues(d); return d.StartRecipeRead(2); }, {ValueReply(1, 2, 0, 8), X},
         {34, 35, 0}, {ValueRequest(2, 0), ValueRequest(2, 1)},
         [](D& d) { EXPECT_EQ(d.Recipe().Snapshot().Values, std::vector<int32_t>{8}); }},
        {"recipe load", [&](D& d) { withValues(d); return d.StartRecipeLoad(2, 4); }, {U, X}, {28, 29, 34, 35, 0},
         {{0x78, 0x5D, 2, 4}, ValueRequest(2, 0)}, [](D& d) { EXPECT_TRUE(d.Recipe().Snapshot().Values.empty()); }},
        {"recipe verify", [&](D& d) { withValues(d); return d.StartRecipeVerify(2); },
         {ValueReply(2, 2, 0, 5), ValueReply(2, 2, 1, 6), X}, {36, 37, 0},
         {ValueRequest(2, 0), ValueRequest(2, 1), ValueRequest(2, 2)},
         [](D& d) { EXPECT_EQ(d.Recipe().VerifyResult(), (TVerifyResult{true, 2})); }},
        // clang-format on
    };
    // The cases share one device, so each starts only after the previous job has returned to state
    // 0. timedOut is never cleared, so one time-out would fail every later case.
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        queue.Replies.assign(c.replies.begin(), c.replies.end());
        ASSERT_TRUE(c.start(device));
        // While a job runs, any second start is refused.
        EXPECT_FALSE(device.StartProgramRead(0)) << "one job at a time";
        EXPECT_FALSE(device.StartRecipeRead(0));
        RunJob();
        EXPECT_EQ(states, c.states);
        // Taking the requests also empties the record for the next case.
        EXPECT_EQ(link.Protocol->TakeRequests(), c.requests);
        EXPECT_TRUE(timedOut.empty());
        if (c.check) c.check(device);
    }
}

// Raised by hand, so the check at the end shows the time-out cancels it.
TEST_F(TransferJobs, ABusyControllerInTheMiddleOfARecipeWriteEndsTheJobThroughItsTimeOut) {
    device.Recipe().SetRecipe({0, 0, {5, 6, 7}});
    device.Recipe().WriteRequest = true;
    ASSERT_TRUE(device.StartRecipeWriteSave(2, 4));
    // The first value is accepted and the second is busy.
    queue.Replies = {U, Busy};
    device.Process();  // 32: the watchdog
    device.Process();  // 33: the write, busy at its second value
    EXPECT_EQ(link.Protocol->TakeRequests().size(), 2u);
    EXPECT_EQ(device.Recipe().Status(), S::Busy);
    EXPECT_TRUE(timedOut.empty());
    device.Process();  // the step's failure times the job out
    EXPECT_EQ(timedOut, std::vector<uint8_t>{33});
    EXPECT_EQ(states, (std::vector<uint8_t>{32, 33, 0}));
    EXPECT_FALSE(device.Recipe().WriteRequest) << "everything is cancelled";
    // The save that was to follow is forgotten: a plain write that follows does not save.
    states.clear();
    link.Protocol->TakeRequests();
    queue.Replies = {U, U, U};
    ASSERT_TRUE(device.StartRecipeWrite(2));
    RunJob();
    // Only the write states appear: the save from the failed job did not carry over.
    EXPECT_EQ(states, (std::vector<uint8_t>{32, 33, 0}));
}

TEST_F(TransferJobs, ASilentControllerRepeatsTheStepUntilTheWatchdogExpires) {
    device.Program().SetProgram({0, 0, {Step(0, 0, 2, 0, 0, {})}});
    ASSERT_TRUE(device.StartProgramRead(3));
    // One stored line, whose name is empty.
    EXPECT_EQ(device.NameList(), std::vector<std::string>{""}) << "the names of the lines being replaced";
    device.Process();  // 19 -> 20
    for (int i = 0; i < 3; ++i) device.Process();
    EXPECT_EQ(link.Protocol->TakeRequests(), std::vector<Bytes>(3, ReadLineRequest(0, 3)));
    EXPECT_EQ(device.JobState(), 20);
    EXPECT_TRUE(timedOut.empty());
    // Forces the watchdog, so the next cycle reports the time-out at state 20 and returns to 0.
    device.ExpireJobWatchdog();
    device.Process();
    EXPECT_EQ(timedOut, std::vector<uint8_t>{20});
    EXPECT_EQ(states, (std::vector<uint8_t>{19, 20, 0}));
}

// After the silence the read starts again at index 0, so the values hold 8 and 9 rather than 8, 8,
// 9. There is no time-out, because the step is repeated within state 35.
TEST_F(TransferJobs, AReadRepeatedAfterAFailureStartsAfresh) {
    ASSERT_TRUE(device.StartRecipeRead(2));
    // The first attempt gets one value, then silence; the second gets the whole recipe.
    queue.Replies = {ValueReply(2, 2, 0, 8), std::nullopt, ValueReply(2, 2, 0, 8), ValueReply(2, 2, 1, 9), X};
    // Requests go to index 0, 1 (silent), 0, 1, 2, taking the five replies in turn.
    RunJob();
    EXPECT_EQ(states, (std::vector<uint8_t>{34, 35, 0}));
    EXPECT_EQ(device.Recipe().Snapshot().Values, (std::vector<int32_t>{8, 9}));
}

}  // namespace
}  // namespace ryvorn
