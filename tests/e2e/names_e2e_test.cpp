// SPDX-License-Identifier: MIT
// ryvorn-cli io, registers and indicators with --names: the project's name files put names
// beside the numbers; a damaged file is reported and the command still runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "tests/support/sim_process.h"
#include "views/name_labels.h"

namespace ryvorn::testing {
namespace {

// Each test gets the simulator and a fresh folder under the temp directory, named after the
// running test, where it saves the name files the CLI then reads through --names.
struct NamesE2E : ::testing::Test {
    SimProcess sim;
    std::filesystem::path Folder;

    void SetUp() override {
        ASSERT_TRUE(sim.Ready()) << "ryvorn-sim did not start";
        // The folder is removed before it is created, so files left by an earlier run that stopped
        // before TearDown cannot reach this test.
        Folder = std::filesystem::temp_directory_path() /
                 ("ryvorn-names-e2e-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }
    // The simulator's UDP options go first and the given arguments follow in order, so every
    // command in these tests reaches the simulator over UDP.
    RunResult Cli(std::initializer_list<std::string> arguments) {
        std::vector<std::string> all = sim.UdpOptions();
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunCli(all);
    }
    // The appended newline means the text must end a line, so "Register 6: 50" does not match
    // "Register 6: 500". Where the line starts is not checked.
    static bool Has(const RunResult& r, const std::string& line) {
        return r.Out.find(line + "\n") != std::string::npos;
    }
};

TEST_F(NamesE2E, NamesFromTheProjectFolderStandBesideTheNumbers) {
    TIoLabels io;
    io.Add("Door closed", 1);
    io.Add("Mixer on", 37);
    // This number lies outside the I/Os the io command prints, and the checks below expect this
    // name never to appear.
    io.Add("Not an I/O", 500);
    io.Save(Folder.string());
    TExtRegLabels ext;
    // The output below shows this name beside Register 5, so name-file number 105 stands for
    // register 5.
    ext.Add("Speed", 105);
    ext.Save(Folder.string());
    TIndicatorLabels indicators;
    indicators.Add("Scale", 1);
    indicators.Save(Folder.string());

    auto r = Cli({"io", "--names", Folder.string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Has(r, "Input 1 (Door closed): 1")) << r.Out;
    EXPECT_TRUE(Has(r, "Marker 37 (Mixer on): 1")) << r.Out;
    EXPECT_EQ(r.Out.find("Not an I/O"), std::string::npos);
    // In JSON the name is a field of its own, between the number and the state.
    r = Cli({"io", "--json", "--names", Folder.string()});
    EXPECT_NE(r.Out.find("{\"number\": 1, \"name\": \"Door closed\", \"state\": 1}"), std::string::npos)
        << r.Out;

    r = Cli({"registers", "--names", Folder.string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Has(r, "Register 5 (Speed): 40")) << r.Out;
    // A register without a name keeps the plain form, with no parentheses.
    EXPECT_TRUE(Has(r, "Register 6: 50"));

    r = Cli({"indicators", "--names", Folder.string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // Only the name beside the number is checked, because the indicator's value is not fixed here.
    EXPECT_NE(r.Out.find("Indicator 1 (Scale): "), std::string::npos) << r.Out;
}

// monitor takes the same folder: each named value carries its name beside its number, and a
// named I/O gets a value of its own after the groups.
TEST_F(NamesE2E, MonitorNamesTheValuesItWatches) {
    TIoLabels io;
    io.Add("Door closed", 1);
    io.Add("Not an I/O", 500);
    io.Save(Folder.string());
    TExtRegLabels ext;
    ext.Add("Speed", 105);
    ext.Save(Folder.string());

    // monitor prints each named value as number(name)=value. An unnamed one such as register 6
    // stays number=value.
    auto r = Cli({"monitor", "io", "registers", "--count", "6", "--names", Folder.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find(" 1(Door closed)=1"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("Not an I/O"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(" 5(Speed)=40 6=50"), std::string::npos) << r.Out;

    r = Cli({"monitor", "registers", "--json", "--count", "4", "--names", Folder.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("\"names\": {\"5\": \"Speed\"}"), std::string::npos) << r.Out;

    // A folder that does not exist is a usage error (exit 2), unlike a damaged file, which is only
    // warned about.
    r = Cli({"monitor", "io", "--count", "1", "--names", (Folder / "missing").string()});
    EXPECT_EQ(r.ExitCode, 2) << r.Err;
}

TEST_F(NamesE2E, ADamagedNameFileIsReportedAndTheNumbersStillShow) {
    // Forty identical bytes stand in place of the I/O name file, so reading it fails and the CLI
    // must warn and go on without names.
    WriteFileAtomically((Folder / "TR-1.QIO").string(), std::string(40, '\x7f'));
    auto r = Cli({"io", "--names", Folder.string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("warning: Name file"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("is corrupt"), std::string::npos) << r.Err;
    EXPECT_TRUE(Has(r, "Inputs 1-16: 10100000 00000000")) << r.Out;

    // A missing folder still fails, even though a damaged file in an existing folder does not.
    r = Cli({"io", "--names", (Folder / "missing").string()});
    EXPECT_NE(r.ExitCode, 0);
}

}  // namespace
}  // namespace ryvorn::testing
