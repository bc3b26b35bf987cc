// SPDX-License-Identifier: MIT
// ryvorn-cli on stored programs, without a controller: a version 02 program with its
// comment file shown as JSON and converted to the current version, and the failures.
#include <gtest/gtest.h>

#include "tests/program/file_fixtures.h"
#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

namespace fs = std::filesystem;

// Steps are the decoded form the test expects back. Prg and Pcm are the bytes of the program file
// and its comment file, built from those same steps.
struct Fixture {
    std::vector<TProgramStep> Steps;
    std::string Prg;
    std::string Pcm;
};

// Task 2 of a version 02 program: a timer with a comment, an END (which has no comment
// entry) and a jump back with one.
Fixture Version02() {
    Fixture f;
    TProgramStep timer = SampleStep(3, 0, "start timer");
    timer.ParamCount = 7;
    TProgramStep end = SampleStep(0, 1);
    end.ParamCount = 2;
    TProgramStep jump = SampleStep(1, 2, "again");
    jump.ParamCount = 4;
    // This parameter is the jump target. The show output reports it as label J001 with target 1.
    jump.Params[2] = 1;
    f.Steps = {timer, end, jump};
    LeBytes prg;
    // The header is the text "Version 02" in 11 bytes, four U32s and two U16s, then the step count
    // 3. show reports the header as [7, 8, 9, 10, 257, 0], so the count is not part of it.
    prg.Text("Version 02", 11).U32(7).U32(8).U32(9).U32(10).U16(257).U16(0).U32(3);
    for (const auto& s : f.Steps) PutStep142(prg, s);
    f.Prg = prg.Str();
    // Each comment entry is 40 bytes, one for each commented step. END has no entry, so the file
    // holds 80 bytes, and cutting it to 40 drops the jump's comment.
    f.Pcm = LeBytes().Text("start timer", 40).Text("again", 40).Str();
    return f;
}

// Builds one step's expected JSON in the CLI's key order. All entries of Params are listed, not
// only ParamCount of them, and the comment goes in unescaped, so fixture comments must need no
// escaping.
std::string StepJson(const TProgramStep& s) {
    std::string params;
    for (size_t i = 0; i < s.Params.size(); ++i) params += (i ? ", " : "") + std::to_string(s.Params[i]);
    return "{\"id\": " + std::to_string(s.ModuleId) + ", \"line\": " + std::to_string(s.Line) +
           ", \"recipe_mask\": " + std::to_string(s.RecipeMask) +
           ", \"option_mask\": " + std::to_string(s.OptionMask) +
           ", \"count\": " + std::to_string(s.ParamCount) + ", \"params\": [" + params +
           "], \"comment\": \"" + s.Comment + "\"}";
}

TEST(ProgramCli, ShowsAndConvertsAVersion02Program) {
    TempFolder dir("cli-program");
    const Fixture f = Version02();
    WriteBytes(dir.Path() / "TR-2-1.PRG", f.Prg);
    WriteBytes(dir.Path() / "TR-2-1.PCM", f.Pcm);

    // The task number 2 comes from the file name TR-2-1.PRG.
    const auto shown = RunCli({"program", "show", dir.Path().string(), "--json"});
    ASSERT_EQ(shown.ExitCode, 0) << shown.Err;
    const std::string want =
        "{\"tasks\": [{\"task\": 2, \"header\": [7, 8, 9, 10, 257, 0], \"labels\": "
        "[{\"target\": 1, \"label\": \"J001\"}], \"steps\": [" +
        StepJson(f.Steps[0]) + ", " + StepJson(f.Steps[1]) + ", " + StepJson(f.Steps[2]) + "]}]}\n";
    EXPECT_EQ(shown.Out, want);

    const fs::path out = dir.Path() / "converted";
    const auto converted = RunCli({"program", "convert", dir.Path().string(), out.string()});
    ASSERT_EQ(converted.ExitCode, 0) << converted.Err;
    EXPECT_TRUE(Contains(converted.Out, "TR-2-1.PRG: version 02 to 03, 3 steps")) << converted.Out;
    LeBytes v03;
    v03.Text("Version 03", 11).U32(7).U32(8).U32(9).U32(10).U16(257).U16(0).U32(3);
    for (const auto& s : f.Steps) PutStep183(v03, s);
    EXPECT_EQ(ReadBytes(out / "TR-2-1.PRG"), v03.Str());
    // Exactly one file is in the output folder, so no comment file is written beside the converted
    // program. Showing it below still yields both comments, which means the current version
    // carries them inside the program file.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
    // The converted program shows the same.
    EXPECT_EQ(RunCli({"program", "show", out.string(), "--json"}).Out, want);

    const auto text = RunCli({"program", "show", out.string()});
    EXPECT_EQ(text.ExitCode, 0);
    // The text form names the module (JUMP) and appends the comment after "; ".
    EXPECT_TRUE(Contains(text.Out, "Task 2: 3 steps, header 7 8 9 10 257 0")) << text.Out;
    EXPECT_TRUE(Contains(text.Out, "JUMP")) << text.Out;
    EXPECT_TRUE(Contains(text.Out, "; again")) << text.Out;
}

// A comment file that ends early: every command that reads the program says which steps
// lost their comments, and goes on.
TEST(ProgramCli, ACommentFileThatEndsEarlyIsWarnedAbout) {
    TempFolder dir("cli-program-short-comments");
    const Fixture f = Version02();
    WriteBytes(dir.Path() / "TR-2-1.PRG", f.Prg);
    // Keeps only the first 40-byte entry, so the timer keeps its comment and the jump loses its
    // own.
    WriteBytes(dir.Path() / "TR-2-1.PCM", f.Pcm.substr(0, 40));  // the second comment is gone
    const std::string folder = dir.Path().string();
    // The part of the warning after the command name. Each expected line is this text prefixed
    // with "ryvorn-cli: warning: " and the command's name.
    const std::string warning = ": " + (dir.Path() / "TR-2-1.PCM").string() +
                                ": the comment file ends after 40 bytes; 1 step(s) are left without their "
                                "comment\n";
    const struct {
        std::vector<std::string> Command;
        std::string Name;
        int Warnings;
    } cases[] = {
        {{"program", "show", folder}, "program show", 1},
        {{"program", "convert", folder, (dir.Path() / "out").string()}, "program convert", 1},
        {{"program", "diff", folder, folder}, "program diff", 2},  // both folders are read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto r = RunCli(c.Command);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        std::string want;
        // diff reads the same short comment file once per folder, so it expects two identical
        // warning lines.
        for (int i = 0; i < c.Warnings; ++i) want += "ryvorn-cli: warning: " + c.Name + warning;
        EXPECT_EQ(r.Err, want);
    }
}

TEST(ProgramCli, FailuresExitWithOneLine) {
    TempFolder dir("cli-program-fail");
    // A current-version header of 20 zero bytes that claims 1000 steps while no step data follows.
    WriteBytes(dir.Path() / "TR-1-1.PRG", LeBytes().Text("Version 03", 11).Zeros(20).U32(1000).Str());
    // A recipe file of five bytes, which show refuses as too short.
    WriteBytes(dir.Path() / "TR-1-1-3.RCP", "short");
    const std::string empty = (dir.Path() / "empty").string();
    fs::create_directories(empty);
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        std::string Err;
    };
    const std::string d = dir.Path().string();
    // File failures exit with 1. Usage errors, such as recipe number 0 or a missing subcommand,
    // exit with 2. Only the start of stderr is compared, and it must be exactly one line.
    for (const auto& c : std::vector<Case>{
             {{"program", "show", d},
              1,
              "ryvorn-cli: program show: " + d + "/TR-1-1.PRG: the file claims 1000 steps"},
             {{"program", "convert", d, d + "/out"}, 1, "ryvorn-cli: program convert: " + d + "/TR-1-1.PRG"},
             {{"program", "show", empty}, 1, "ryvorn-cli: program show: no task files"},
             {{"recipe", "show", d, "3"},
              1,
              "ryvorn-cli: recipe show: " + d + "/TR-1-1-3.RCP: the file is too short"},
             {{"recipe", "convert", empty, "3", d + "/out"},
              1,
              "ryvorn-cli: recipe convert: no recipe files"},
             {{"recipe", "show", d, "0"}, 2, "ryvorn-cli: "},
             {{"program"}, 2, "ryvorn-cli: "},
         }) {
        const auto r = RunCli(c.Args);
        EXPECT_EQ(r.ExitCode, c.Exit) << c.Args[1] << " " << r.Err;
        // rfind at position 0 returning 0 is a prefix test.
        EXPECT_EQ(r.Err.rfind(c.Err, 0), 0u) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    }
    // Neither convert case created its output folder.
    EXPECT_FALSE(fs::exists(dir.Path() / "out"));  // nothing written after a refusal
}

// A task file of the current version from its steps, each with its catalogue's
// parameter count.
std::string Version03(const std::vector<TProgramStep>& steps) {
    // The header is 20 zero bytes followed by the step count. Each step is written in the current
    // layout.
    LeBytes prg;
    prg.Text("Version 03", 11).Zeros(20).U32(static_cast<uint32_t>(steps.size()));
    for (const auto& s : steps) PutStep183(prg, s);
    return prg.Str();
}

// Builds a step with a module id and parameter count. Only the one parameter at index param is set
// to value, and the rest stay at their defaults.
TProgramStep Step(uint16_t id, int16_t count, int param = 0, int32_t value = 0,
                  const std::string& comment = {}) {
    TProgramStep s;
    s.ModuleId = id;
    s.ParamCount = count;
    s.Params[static_cast<size_t>(param)] = value;
    s.Comment = comment;
    return s;
}

TEST(ProgramCli, DiffPrintsTheDifferencesOfAReadProgram) {
    TempFolder dir("cli-program-diff");
    const fs::path stored = dir.Path() / "stored";
    const fs::path same = dir.Path() / "same";
    const fs::path read = dir.Path() / "read";
    for (const auto& d : {stored, same, read}) fs::create_directories(d);
    // Task 1: the function block "Fill" and a code block; task 3: a timer.
    const std::vector<TProgramStep> task1 = {Step(77, 3, 2, 0, "Fill"), Step(4, 16), Step(78, 2),
                                             Step(3, 7, 3, 100), Step(2, 11, 3, 201)};
    WriteBytes(stored / "TR-1-1.PRG", Version03(task1));
    WriteBytes(stored / "TR-3-1.PRG", Version03({Step(3, 7)}));
    // Read back: no comments, and a task file of its own for every task.
    std::vector<TProgramStep> readTask1 = task1;
    // The read-back copy has no comments and an extra empty task 2. The diff below is empty, so
    // neither difference is reported.
    readTask1[0].Comment.clear();
    WriteBytes(same / "TR-1-1.PRG", Version03(readTask1));
    WriteBytes(same / "TR-3-1.PRG", Version03({Step(3, 7)}));
    WriteBytes(same / "TR-2-1.PRG", Version03({}));
    readTask1[0].Params[2] = 1;
    readTask1[3].Params[3] = 250;
    readTask1[4].RecipeMask = 2;
    WriteBytes(read / "TR-1-1.PRG", Version03(readTask1));
    // Task 3 gets one step more. Block numbering goes on across tasks, so its block is reported as
    // Code Block 2, with 2 modules read against 1 stored.
    WriteBytes(read / "TR-3-1.PRG", Version03({Step(3, 7), Step(0, 2)}));

    const auto equal = RunCli({"program", "diff", stored.string(), same.string()});
    EXPECT_EQ(equal.ExitCode, 0) << equal.Err;
    EXPECT_EQ(equal.Out, "");
    EXPECT_EQ(equal.Err, "");

    const auto differ = RunCli({"program", "diff", stored.string(), read.string()});
    // Differences exit with 1 and are reported on stdout only.
    EXPECT_EQ(differ.ExitCode, 1);
    EXPECT_EQ(differ.Out,
              "      Fill, Line 0, Module   FB BEGIN, Parameter Enable differs read:1, stored:0\n"
              "Code Block 1, Line 0, Module      TIMER, Parameter Delay On differs read:250, stored:100\n"
              "Code Block 1, line 1, different number of recipe parameters\n"
              "Task 3, block Code Block 2, nr of modules differs, read:2, stored:1\n");
    EXPECT_EQ(differ.Err, "");

    // A corrupt or missing program: one line, status 1; a missing folder name: usage.
    WriteBytes(same / "TR-4-1.PRG", "Version 03");
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        std::string Err;
    };
    for (const auto& c : std::vector<Case>{
             {{"program", "diff", stored.string(), same.string()},
              1,
              "ryvorn-cli: program diff: " + (same / "TR-4-1.PRG").string() + ": "},
             {{"program", "diff", (dir.Path() / "none").string(), stored.string()},
              1,
              "ryvorn-cli: program diff: no task files (TR-<task>-1.PRG) in " +
                  (dir.Path() / "none").string()},
             {{"program", "diff", stored.string()}, 2, "ryvorn-cli: "},
         }) {
        const auto r = RunCli(c.Args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_EQ(r.Err.rfind(c.Err, 0), 0u) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        // A failure prints nothing to stdout.
        EXPECT_EQ(r.Out, "");
    }
}

}  // namespace
}  // namespace ryvorn::testing
