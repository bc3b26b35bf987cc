// SPDX-License-Identifier: MIT
// ryvorn-cli moving a whole program and its recipe between folders and ryvorn-sim, over a
// pty and over UDP: written, read back into another folder the same, verified; a changed
// parameter found by task and step; a controller falling silent in the middle of a write
// or a read fails the command and leaves the files as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "program/program_document.h"
#include "program/recipe_document.h"
#include "tests/program/file_fixtures.h"
#include "tests/program/transfer_fixtures.h"
#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadBytes(entry.path());
    return files;
}

struct ProgramTransferE2E : ::testing::TestWithParam<bool> {
    SimProcess sim{{}, false};
    TempFolder dir{std::string("transfer-e2e-") + (GetParam() ? "pty" : "udp")};
    fs::path stored = dir.Path() / "stored";
    fs::path other = dir.Path() / "other";
    TZimraProgram program;
    TZimraRecipe recipe;

    void SetUp() override {
        ASSERT_TRUE(sim.Ready());
        ASSERT_TRUE(sim.Command("interpreter tasks 16"));
        // Sixteen tasks of different lengths, the last one empty.
        std::vector<int> steps;
        for (int t = 0; t < 16; ++t) steps.push_back(t == 15 ? 0 : 2 + (t * 5) % 9);
        FillProgram(program, steps);
        FillRecipe(program, recipe, 2);
        fs::create_directories(stored);
        program.SaveToDir(Prefix(stored));
        recipe.SaveToDir(Prefix(stored));
    }
    static std::string Prefix(const fs::path& p) { return p.string() + "/"; }
    RunResult Cli(std::initializer_list<std::string> command) {
        return RunCli(With(GetParam() ? sim.SerialOptions() : sim.UdpOptions(), command));
    }
};

INSTANTIATE_TEST_SUITE_P(PtyAndUdp, ProgramTransferE2E, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pty" : "Udp"; });

TEST_P(ProgramTransferE2E, WriteReadBackVerifyAndFindAChangedParameter) {
    const auto write = Cli({"program", "write", stored.string(), "--flash"});
    ASSERT_EQ(write.ExitCode, 0) << write.Err;
    EXPECT_TRUE(Contains(write.Out, "Wrote 16 tasks")) << write.Out;
    const auto rwrite = Cli({"recipe", "write", stored.string(), "2", "--flash"});
    ASSERT_EQ(rwrite.ExitCode, 0) << rwrite.Err;
    // The empty last task takes no value: the report says the controller keeps its own.
    EXPECT_TRUE(Contains(rwrite.Out,
                         " values in tasks 1-15; 1 task without recipe values received none and "
                         "keeps the controller's\n"))
        << rwrite.Out;

    // Read back into a folder of its own: the same program, the same recipe files.
    const auto read = Cli({"program", "read", other.string()});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    EXPECT_TRUE(Contains(read.Out, "Read 16 tasks")) << read.Out;
    const auto diff = RunCli({"program", "diff", stored.string(), other.string()});
    EXPECT_EQ(diff.ExitCode, 0) << diff.Out << diff.Err;
    EXPECT_EQ(diff.Out, "");
    const auto rread = Cli({"recipe", "read", other.string(), "2", "--flash"});
    ASSERT_EQ(rread.ExitCode, 0) << rread.Err;
    for (int t = 1; t <= 15; ++t) {
        const std::string name = "TR-" + std::to_string(t) + "-1-2.RCP";
        EXPECT_EQ(ReadBytes(other / name), ReadBytes(stored / name)) << name;
    }

    const auto verify = Cli({"program", "verify", stored.string()});
    EXPECT_EQ(verify.ExitCode, 0) << verify.Err;
    EXPECT_TRUE(Contains(verify.Out, "is the same as")) << verify.Out;

    // Task 4's sixth line (program number 3, index 5) gets another first parameter.
    ASSERT_TRUE(sim.Command("program set 3 5 0 -777"));
    const auto changed = Cli({"program", "verify", stored.string()});
    EXPECT_EQ(changed.ExitCode, 1);
    EXPECT_EQ(changed.Err, "ryvorn-cli: program verify: the controller's program differs from " +
                               stored.string() + " at task 4, step 6: parameter 1: -777, stored 30500\n");
    EXPECT_TRUE(Contains(changed.Out, "differs read:-777, stored:30500")) << changed.Out;
    // The flash still holds the written program.
    const auto flash = Cli({"program", "verify", stored.string(), "--flash"});
    EXPECT_EQ(flash.ExitCode, 0) << flash.Err;
}

// A recipe the folder's program takes no value from would send nothing and leave the
// controller's recipe as it was: refused, nothing sent, rather than reported as written.
TEST_P(ProgramTransferE2E, ARecipeWithoutValuesIsRefused) {
    ASSERT_EQ(Cli({"recipe", "write", stored.string(), "2"}).ExitCode, 0);
    const auto held = sim.Query("recipe get 0");
    ASSERT_NE(held, "values 0");

    TZimraProgram plain;
    FillProgram(plain, {3, 4});
    for (int t = 0; t < plain.Count(); ++t)
        for (TProgramStep& step : plain.Task(t).TransferRecord().Lines) step.RecipeMask = 0;
    TZimraRecipe none;
    FillRecipe(plain, none, 2);
    fs::create_directories(other);
    plain.SaveToDir(Prefix(other));
    none.SaveToDir(Prefix(other));
    const auto refused = Cli({"recipe", "write", other.string(), "2"});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_EQ(refused.Err,
              "ryvorn-cli: recipe write: the program in " + other.string() +
                  " takes no parameter from a recipe, so recipe 2 has no values to write; nothing "
                  "was written and the controller keeps its recipe\n");
    EXPECT_EQ(sim.Query("recipe get 0"), held);
}

TEST_P(ProgramTransferE2E, SilenceInTheMiddleFailsAndLeavesTheFiles) {
    const auto before = Files(stored);
    // The 40th transfer request is the first that gets no reply.
    ASSERT_TRUE(sim.Command("transfer stop 40"));
    const auto write = Cli({"program", "write", stored.string()});
    EXPECT_EQ(write.ExitCode, 1);
    EXPECT_EQ(write.Err.rfind("ryvorn-cli: program write: Error writing program to device (task ", 0), 0u)
        << write.Err;
    EXPECT_EQ(std::count(write.Err.begin(), write.Err.end(), '\n'), 1) << write.Err;
    EXPECT_EQ(write.Out, "");
    EXPECT_EQ(Files(stored), before);

    // A read that breaks off replaces none of the stored files.
    ASSERT_TRUE(sim.Command("transfer clear"));
    ASSERT_EQ(Cli({"program", "write", stored.string()}).ExitCode, 0);
    ASSERT_TRUE(sim.Command("transfer stop 30"));
    const auto read = Cli({"program", "read", stored.string()});
    EXPECT_EQ(read.ExitCode, 1);
    EXPECT_EQ(read.Err.rfind("ryvorn-cli: program read: Error reading program from device (task ", 0), 0u)
        << read.Err;
    EXPECT_EQ(Files(stored), before);

    // No controller at all: the window's no-communication message after its five seconds.
    ASSERT_TRUE(sim.Command("fault silence *"));
    const auto silent = Cli({"recipe", "read", stored.string(), "2"});
    EXPECT_EQ(silent.ExitCode, 1);
    EXPECT_EQ(silent.Err,
              "ryvorn-cli: recipe read: No communication with device: no answer within 5000 ms\n");
    EXPECT_EQ(Files(stored), before);
}

}  // namespace
}  // namespace ryvorn::testing
