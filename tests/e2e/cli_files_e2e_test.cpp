// SPDX-License-Identifier: MIT
// ryvorn-cli and the files it is given: every input file is checked before use (a folder,
// a missing, empty, binary or unreadable file fails with one line, never an abort), writes
// that would wipe or corrupt what the controller holds are refused before anything is
// sent, and the exit status follows the README's table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

using Options = std::vector<std::string>;
namespace fs = std::filesystem;

// A folder of the test's own with the kinds of bad input, removed with it.
class BadFiles {
  public:
    BadFiles() {
        Root_ = fs::temp_directory_path() / ("ryvorn-files-" + std::to_string(getpid()));
        fs::remove_all(Root_);
        fs::create_directories(Root_ / "folder");
        std::ofstream(Root_ / "empty", std::ios::binary);
        std::string binary;
        for (int i = 0; i < 600; ++i) binary += static_cast<char>((i * 37 + 11) & 0xFF);
        std::ofstream(Root_ / "binary", std::ios::binary) << binary;
        std::ofstream(Root_ / "unreadable", std::ios::binary) << "1 Flour\n";
        fs::permissions(Root_ / "unreadable", fs::perms::none);
        // Beyond any file the tool reads; sparse, so it costs no disk.
        std::ofstream(Root_ / "huge", std::ios::binary);
        fs::resize_file(Root_ / "huge", (std::uintmax_t{64} << 20) + 1);
    }
    ~BadFiles() { fs::remove_all(Root_); }
    std::string Path(const std::string& name) const { return (Root_ / name).string(); }

  private:
    fs::path Root_;
};

std::string Line(const Options& arguments) {
    std::string line;
    for (const auto& a : arguments) line += a + " ";
    return line;
}

size_t LineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

uint64_t Requests(SimProcess& sim) {
    const auto line = sim.Query("stats");
    const auto at = line ? line->find(" requests=") : std::string::npos;
    return at == std::string::npos ? UINT64_MAX : std::stoull(line->substr(at + 10));
}

struct CliFilesE2E : ::testing::Test {
    SimProcess sim{{}, false};
    BadFiles files;
    void SetUp() override { ASSERT_TRUE(sim.Ready()); }
    RunResult Cli(std::initializer_list<std::string> rest) { return RunCli(With(sim.UdpOptions(), rest)); }
};

// Every command that reads a file named on its command line; "@" stands for the file.
const struct {
    const char* Command;  // as the failure line names it
    Options Arguments;
    bool BinaryIsData;  // a binary file is a valid input (a firmware image): not run with one
} InputCommands[] = {
    {"lines write", {"lines", "write", "0", "@"}, false},
    {"lines verify", {"lines", "verify", "0", "@"}, false},
    {"labels write", {"labels", "write", "@"}, false},
    {"links write", {"links", "write", "@"}, false},
    {"layout write", {"layout", "write", "@"}, false},
    {"firmware hex2bin", {"firmware", "hex2bin", "@", "OUT"}, false},
    {"firmware info", {"firmware", "info", "@"}, false},
    {"firmware update", {"firmware", "update", "@"}, true},
    {"search", {"search", "--package", "@"}, false},
    {"config import", {"config", "import", "@"}, false},
    {"config read", {"config", "read", "--description", "@"}, false},
    {"scope spectrum", {"scope", "spectrum", "@"}, false},
    {"scope filter",
     {"scope", "filter", "@", "--type", "static", "--speed", "1000", "--cutoff", "1", "--out", "OUT"},
     false},
    {"display resource info", {"display", "resource", "info", "@"}, false},
    {"display resource check", {"display", "resource", "check", "@"}, false},
    {"display resource compile", {"display", "resource", "compile", "@", "OUT", "--limit", "128"}, false},
    {"display resource add-picture", {"display", "resource", "add-picture", "OUT", "@"}, false},
    {"display resource write", {"display", "resource", "write", "1", "@"}, false},
};

Options Substituted(const Options& arguments, const std::string& file, const std::string& out) {
    Options result;
    for (const std::string& a : arguments) result.push_back(a == "@" ? file : a == "OUT" ? out : a);
    return result;
}

// A folder, a missing, an unreadable and a huge file fail the command with "COMMAND: FILE: reason"
// and status 1 before anything is sent; an empty or binary file is taken by the command's
// own reader, which fails with one line too. Nothing ever aborts.
TEST_F(CliFilesE2E, EveryInputFileIsCheckedBeforeUse) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* File;
        const char* Reason;  // null: any failure line of the command's own
    } kinds[] = {
        {"folder", "Is a directory"},
        {"missing", "No such file or directory"},
        {"unreadable", "Permission denied"},
        {"huge", "larger than 64 MiB"},
        {"empty", nullptr},
        {"binary", nullptr},
    };
    const std::string out = files.Path("out.bin");
    for (const auto& c : InputCommands) {
        for (const auto& kind : kinds) {
            if (root && std::string(kind.File) == "unreadable") continue;  // root reads any file
            if (c.BinaryIsData && std::string(kind.File) == "binary") continue;
            const std::string file = files.Path(kind.File);
            const Options arguments = With(sim.UdpOptions(), {"--timeout", "300"});
            const Options line = Substituted(c.Arguments, file, out);
            Options all = arguments;
            all.insert(all.end(), line.begin(), line.end());
            const uint64_t before = Requests(sim);
            const auto r = RunCli(all);
            SCOPED_TRACE(Line(line) + "\n" + r.Err);
            ASSERT_NE(r.ExitCode, -1) << "still running at the deadline";
            EXPECT_TRUE(r.ExitCode >= 0 && r.ExitCode <= 2) << r.ExitCode;
            EXPECT_FALSE(Contains(r.Err, "terminate called"));
            if (r.ExitCode != 0) {
                EXPECT_EQ(LineCount(r.Err), 1u);
                EXPECT_EQ(r.Err.rfind("ryvorn-cli: " + std::string(c.Command) + ": ", 0), 0u);
            }
            if (kind.Reason) {
                EXPECT_EQ(r.ExitCode, 1);
                EXPECT_EQ(r.Err,
                          "ryvorn-cli: " + std::string(c.Command) + ": " + file + ": " + kind.Reason + "\n");
                EXPECT_EQ(Requests(sim), before) << "a file that cannot be read sends nothing";
            }
            if (r.ExitCode != 0) {
                EXPECT_FALSE(fs::exists(out)) << "a failure writes no file";
            }
            fs::remove(out);
        }
    }
}

// An empty file would clear the program (or the labels, the link tables, a layout) and
// report success: refused unless --allow-empty, nothing sent.
TEST_F(CliFilesE2E, AnEmptyFileWipesNothingUnlessAllowed) {
    const std::string empty = files.Path("empty");
    std::ofstream(files.Path("comments")) << "# only a comment\n\n";
    const std::string program = "3 0 0x00000000 0x00000000 0 0 1 150 0 5 6\n0 1 0x00000000 0x00000000 0 0\n";
    std::ofstream(files.Path("program")) << program;
    ASSERT_EQ(Cli({"lines", "write", "0", files.Path("program")}).ExitCode, 0);

    const uint64_t before = Requests(sim);
    for (const Options& refused :
         {Options{"lines", "write", "0", empty}, Options{"lines", "write", "0", files.Path("comments")},
          Options{"labels", "write", empty}, Options{"links", "write", files.Path("comments")},
          Options{"layout", "write", empty}}) {
        Options all = sim.UdpOptions();
        all.insert(all.end(), refused.begin(), refused.end());
        const auto result = RunCli(all);
        EXPECT_EQ(result.ExitCode, 2) << Line(refused) << "\n" << result.Err;
        EXPECT_TRUE(Contains(result.Err, "nothing was written (--allow-empty")) << result.Err;
    }
    EXPECT_EQ(Requests(sim), before) << "a refused write sends nothing";
    const auto kept = Cli({"lines", "read", "0"});
    EXPECT_EQ(kept.Out, program);

    const auto cleared = Cli({"lines", "write", "0", empty, "--allow-empty"});
    EXPECT_EQ(cleared.ExitCode, 0) << cleared.Err;
    EXPECT_EQ(cleared.Out, "Written: 0 lines to program 0\n");
    EXPECT_EQ(Cli({"lines", "read", "0"}).Out, "");
    const auto labels = Cli({"labels", "write", empty, "--allow-empty"});
    EXPECT_EQ(labels.ExitCode, 0) << labels.Err;
}

// Each line is held against the module table before anything is sent: the refusal names
// the file's line (comments and blank lines counted) and the controller keeps its program.
TEST_F(CliFilesE2E, ALineTheModuleTableForbidsIsRefusedWithItsNumber) {
    const std::string program = "3 0 0x00000000 0x00000000 0 0 1 150 0 5 6\n";
    std::ofstream(files.Path("program")) << program;
    ASSERT_EQ(Cli({"lines", "write", "0", files.Path("program")}).ExitCode, 0);
    const struct {
        const char* Line;
        const char* Err;
    } cases[] = {
        {"3 1 0x00000000 0x00000000 1 2", "line 3: instruction 3 (TIMER) takes 7 parameters, the line has 2"},
        {"3 1 0x00000000 0x00000000 0 0 1 150 0 5 6 7",
         "line 3: instruction 3 (TIMER) takes 7 parameters, the line has 8"},
        {"3 1 0x00000000 0x00000000 0 2 1 150 0 5 6",
         "line 3: parameter 1 (Option) of instruction 3 (TIMER) is 2, not 0..1"},
        {"1 1 0x00000000 0x00000000 0 0 501 0", "line 3: parameter 2"},
        {"79 1 0x00000000 0x00000000 0 0", "line 3: instruction '79' is not 0..78"},
    };
    const uint64_t before = Requests(sim);
    for (const auto& c : cases) {
        std::ofstream(files.Path("bad")) << "# header\n\n" << c.Line << "\n";
        const auto r = Cli({"lines", "write", "0", files.Path("bad")});
        EXPECT_EQ(r.ExitCode, 2) << c.Line << "\n" << r.Err;
        EXPECT_EQ(r.Err.rfind("ryvorn-cli: lines write: " + files.Path("bad") + ": " + c.Err, 0), 0u)
            << r.Err;
        EXPECT_EQ(LineCount(r.Err), 1u) << r.Err;
    }
    EXPECT_EQ(Requests(sim), before) << "a refused line sends nothing";
    EXPECT_EQ(Cli({"lines", "read", "0"}).Out, program);

    // A parameter its option mask bit makes an operand reference is outside the range check.
    std::ofstream(files.Path("operand")) << "3 0 0x00000000 0x00000008 0 0 1 2147483647 0 5 6\n";
    const auto operand = Cli({"lines", "write", "0", files.Path("operand")});
    EXPECT_EQ(operand.ExitCode, 0) << operand.Err;
}

// Each row of the README's exit-status table.
TEST_F(CliFilesE2E, ExitStatusFollowsTheReadmeTable) {
    const Options udp = sim.UdpOptions();
    std::ofstream(files.Path("short")) << "3 0 0x00000000 0x00000000 1 2\n";
    const struct {
        Options Arguments;
        int Status;
        const char* Err;  // the start of stderr
    } cases[] = {
        // 0: success.
        {With(udp, {"identify"}), 0, ""},
        // 1: the controller, the link or a file failed.
        {With(sim.SerialOptions(), {"--address", "9", "--timeout", "50", "io"}), 1, "ryvorn-cli: io: "},
        {{"--serial", files.Path("missing"), "identify"}, 1, "ryvorn-cli: cannot open serial port "},
        {With(udp, {"lines", "write", "0", files.Path("missing")}), 1, "ryvorn-cli: lines write: "},
        {With(udp, {"labels", "write", files.Path("missing")}), 1, "ryvorn-cli: labels write: "},
        {With(udp, {"layout", "write", files.Path("folder")}), 1, "ryvorn-cli: layout write: "},
        // 2: a usage error, nothing sent: unknown words, bad values, a refused write.
        {With(udp, {"identfy"}), 2, "ryvorn-cli: unknown subcommand 'identfy'"},
        {With(udp, {"identify", "--colour"}), 2, "ryvorn-cli: "},
        {{"--serial", files.Path("missing"), "--baud", "12345", "identify"},
         2,
         "ryvorn-cli: --baud: baud rate 12345 is not supported"},
        {{"--serial", files.Path("missing"), "--address", "256", "identify"}, 2, "ryvorn-cli: --address: "},
        {{"--udp", "controller.local", "identify"},
         2,
         "ryvorn-cli: --udp: not an IPv4 address: controller.local"},
        {{"--udp", "192.168.1.300", "identify"}, 2, "ryvorn-cli: --udp: not an IPv4 address"},
        {With(udp, {"lines", "write", "0", files.Path("short")}), 2, "ryvorn-cli: lines write: "},
        {With(udp, {"passphrase", "abc"}), 2, "ryvorn-cli: passphrase: "},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.Arguments);
        EXPECT_EQ(r.ExitCode, c.Status) << Line(c.Arguments) << "\n" << r.Err;
        EXPECT_EQ(r.Err.rfind(c.Err, 0), 0u) << Line(c.Arguments) << "\n" << r.Err;
        if (c.Status != 0) {
            EXPECT_EQ(LineCount(r.Err), 1u) << Line(c.Arguments) << "\n" << r.Err;
        }
    }
}

}  // namespace
}  // namespace ryvorn::testing
