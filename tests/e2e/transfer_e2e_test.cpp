// SPDX-License-Identifier: MIT
// Transfers through ryvorn-cli against ryvorn-sim, over a pty and UDP: programs of several
// tasks written, read back and verified (with and without a passphrase), labels, link
// tables and a printer layout round trips, and a busy controller reported as a failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

using Options = std::vector<std::string>;

// A file of the test's own, removed with it.
class TempFile {
  public:
    explicit TempFile(const std::string& content) {
        Path_ = std::filesystem::temp_directory_path() /
                ("ryvorn-transfer-" + std::to_string(getpid()) + "-" + std::to_string(Next_++));
        std::ofstream(Path_, std::ios::binary) << content;
    }
    ~TempFile() { std::filesystem::remove(Path_); }
    std::string Path() const { return Path_.string(); }

  private:
    static inline int Next_ = 0;
    std::filesystem::path Path_;
};

struct TransferE2E : ::testing::TestWithParam<bool> {
    SimProcess sim{{}, false};
    Options Link() const { return GetParam() ? sim.SerialOptions() : sim.UdpOptions(); }
    RunResult Cli(std::initializer_list<std::string> rest) { return RunCli(With(Link(), rest)); }
    RunResult Cli(Options link, std::initializer_list<std::string> rest) { return RunCli(With(link, rest)); }
};

INSTANTIATE_TEST_SUITE_P(PtyAndUdp, TransferE2E, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pty" : "Udp"; });

// Three tasks of different lengths, every parameter within the module table's range;
// instruction 44 carries all 32 parameters, the last an operand reference (its option mask
// bit set) at the far end of 32 bits.
const std::string Tasks[] = {
    "2 0 0x00000000 0x00000000 1 1 0 0 0 0 0 0 0 0 0\n"
    "44 1 0x00000003 0x80000000 1 0 -3 4 5 1 0 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 -23 24 25 26 27 28 "
    "29 "
    "30 31 -2147483648\n"
    "0 2 0x00000000 0x00000000 0 0\n",
    "1 0 0x00000000 0x00000001 7 1 9 10\n0 1 0x00000000 0x00000000 0 0\n",
    "0 0 0x00000000 0x00000000 0 0\n",
};

TEST_P(TransferE2E, ProgramsOfSeveralTasksWriteReadAndVerify) {
    ASSERT_TRUE(sim.Ready());
    for (int task = 0; task < 3; ++task) {
        SCOPED_TRACE(task);
        TempFile file(Tasks[task]);
        const auto written = Cli({"lines", "write", std::to_string(task), file.Path()});
        ASSERT_EQ(written.ExitCode, 0) << written.Err;
        const auto read = Cli({"lines", "read", std::to_string(task)});
        ASSERT_EQ(read.ExitCode, 0) << read.Err;
        EXPECT_EQ(read.Out, Tasks[task]);
        const auto verified = Cli({"lines", "verify", std::to_string(task), file.Path()});
        EXPECT_EQ(verified.ExitCode, 0) << verified.Err;
        EXPECT_TRUE(Contains(verified.Out, "Equal")) << verified.Out;
    }
    // A program that differs from the controller's fails the verify.
    TempFile other(Tasks[1]);
    const auto differs = Cli({"lines", "verify", "0", other.Path()});
    EXPECT_EQ(differs.ExitCode, 1);
    EXPECT_TRUE(Contains(differs.Err, "differs")) << differs.Err;
}

TEST_P(TransferE2E, ProgramsTravelScrambledWithAPassphrase) {
    ASSERT_TRUE(sim.Ready());
    ASSERT_EQ(Cli({"passphrase", "SECRET", "--yes"}).ExitCode, 0);
    Options keyed = Link();
    keyed.insert(keyed.end(), {"--passphrase", "SECRET"});
    TempFile file(Tasks[0]);
    const auto written = Cli(keyed, {"lines", "write", "0", file.Path(), "--save", "1"});
    ASSERT_EQ(written.ExitCode, 0) << written.Err;
    const auto read = Cli(keyed, {"lines", "read", "0"});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    EXPECT_EQ(read.Out, Tasks[0]);
    EXPECT_EQ(Cli(keyed, {"lines", "verify", "0", file.Path()}).ExitCode, 0);
    // Without the passphrase the lines arrive scrambled: never taken for the program.
    const auto plain = Cli({"lines", "read", "0"});
    EXPECT_NE(plain.Out, Tasks[0]);
    // The flash slot holds it too.
    ASSERT_EQ(Cli(keyed, {"lines", "clear", "0"}).ExitCode, 0);
    const auto loaded = Cli(keyed, {"lines", "load", "0", "1"});
    ASSERT_EQ(loaded.ExitCode, 0) << loaded.Err;
    EXPECT_EQ(loaded.Out, Tasks[0]);
}

TEST_P(TransferE2E, LabelsLinksAndALayoutRoundTrip) {
    ASSERT_TRUE(sim.Ready());
    TempFile labels("1 Flour\n5 Sugar 25 kg\n");
    const auto writtenLabels = Cli({"labels", "write", labels.Path(), "--save"});
    ASSERT_EQ(writtenLabels.ExitCode, 0) << writtenLabels.Err;
    const auto readLabels = Cli({"labels", "read"});
    ASSERT_EQ(readLabels.ExitCode, 0) << readLabels.Err;
    EXPECT_TRUE(Contains(readLabels.Out, "1 Flour\n2 Label 2\n")) << readLabels.Out;
    EXPECT_TRUE(Contains(readLabels.Out, "\n5 Sugar 25 kg\n")) << readLabels.Out;

    const auto before = Cli({"links", "read"});
    ASSERT_EQ(before.ExitCode, 0) << before.Err;
    TempFile links("1 1: 7 8 9\n3 0: 65535\n");
    const auto writtenLinks = Cli({"links", "write", links.Path()});
    ASSERT_EQ(writtenLinks.ExitCode, 0) << writtenLinks.Err;
    EXPECT_EQ(sim.Query("link get 1 1 2"), "link 1 1 2 9");
    EXPECT_EQ(sim.Query("link get 3 0 0"), "link 3 0 0 65535");
    const auto after = Cli({"links", "read"});
    ASSERT_EQ(after.ExitCode, 0) << after.Err;
    EXPECT_TRUE(Contains(after.Out, "\n1 1: 7 8 9 0")) << after.Out;

    // Two rows with printer commands (ESC D D prints the date), 600 characters in all.
    std::string layout = "Weight \\x1BDD\n" + std::string(580, 'x') + "\n";
    TempFile layoutFile(layout);
    const auto writtenLayout = Cli({"layout", "write", "--layout", "2", layoutFile.Path(), "--save"});
    ASSERT_EQ(writtenLayout.ExitCode, 0) << writtenLayout.Err;
    const auto readLayout = Cli({"layout", "read", "--layout", "2"});
    ASSERT_EQ(readLayout.ExitCode, 0) << readLayout.Err;
    EXPECT_EQ(readLayout.Out, layout);
}

TEST_P(TransferE2E, TasksShowASelectionAndABusyControllerFailsTheJob) {
    ASSERT_TRUE(sim.Ready());
    const auto tasks = Cli({"tasks", "--select", "1", "3", "2"});
    ASSERT_EQ(tasks.ExitCode, 0) << tasks.Err;
    EXPECT_TRUE(Contains(tasks.Out, "Task: 1\nStatus:")) << tasks.Out;
    EXPECT_TRUE(Contains(tasks.Out, "Program: 3\nRecipe: 2")) << tasks.Out;

    ASSERT_TRUE(sim.Command("transfer busy 3"));
    TempFile file(Tasks[0]);
    const auto busy = Cli({"lines", "write", "0", file.Path()});
    EXPECT_EQ(busy.ExitCode, 1);
    EXPECT_TRUE(Contains(busy.Err, "Program write failed")) << busy.Err;
    EXPECT_TRUE(Contains(busy.Err, "Busy")) << busy.Err;

    // The label job's failure names the refused read, though the command asked the label
    // Info first (a label read takes "S" for a bad reply, not for busy).
    ASSERT_TRUE(sim.Command("transfer busy 2"));
    const auto labels = Cli({"labels", "read"});
    EXPECT_EQ(labels.ExitCode, 1);
    EXPECT_TRUE(Contains(labels.Err, "Labels read failed: Label Interface Read Function Failed, Data error"))
        << labels.Err;
}

}  // namespace
}  // namespace ryvorn::testing
