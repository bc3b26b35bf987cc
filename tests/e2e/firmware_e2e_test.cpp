// SPDX-License-Identifier: MIT
// ryvorn-cli firmware hex2bin: Intel HEX files as flat binaries, and the files it refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/program/file_fixtures.h"
#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr char Page0[] = ":020000040000FA\n:0400000001020304F2\n";
constexpr char Page1[] = ":020000040001F9\n:0100000011EE\n";
constexpr char End[] = ":00000001FF\n";

// The converter turns an Intel HEX file into a flat binary: Page0 followed by End alone must give
// exactly the four data bytes, with nothing before or after them.
TEST(FirmwareCli, Hex2BinLaysPagesAtTheirAddresses) {
    TempFolder dir("cli-hex2bin");
    const std::string hex = (dir.Path() / "fw.hex").string();
    const std::string bin = (dir.Path() / "fw.bin").string();

    WriteBytes(hex, std::string(Page0) + End);
    auto r = RunCli({"firmware", "hex2bin", hex, bin});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadBytes(bin), std::string("\x01\x02\x03\x04", 4));

    // The second page at 65536, the gap between filled with the chosen byte.
    WriteBytes(hex, std::string(Page0) + Page1 + End);
    // Page1 moves to the next 64 KiB page and puts 0x11 at 65536, so the binary spans bytes 0 to
    // 65536, which is 65537 bytes. --gap-fill 255 fills bytes 4 to 65535 with 0xFF.
    r = RunCli({"firmware", "hex2bin", hex, bin, "--gap-fill", "255"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string both = ReadBytes(bin);
    ASSERT_EQ(both.size(), 65537u);
    EXPECT_EQ(both.substr(0, 4), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(both[4], '\xFF');
    EXPECT_EQ(both[65535], '\xFF');
    EXPECT_EQ(both[65536], '\x11');
}

TEST(FirmwareCli, Hex2BinPagesGetTheOffsetRule) {
    TempFolder dir("cli-hex2bin-pages");
    const std::string hex = (dir.Path() / "fw.hex").string();
    const std::string pages = (dir.Path() / "pages").string();
    WriteBytes(hex, std::string(Page0) + Page1 + ":020000040002F8\n:0100000022DD\n" + End);
    // With --pages, each page is written to its own file named by its page address. --offset 20000
    // is 0x4E20. The first page keeps its own address, the second goes to $00004E20, and the third
    // follows at $00004E21 because the second page holds one byte.
    const auto r = RunCli({"firmware", "hex2bin", hex, (dir.Path() / "fw.bin").string(), "--pages", pages,
                           "--offset", "20000"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The first page at its own address, the second at the offset, the third right after it.
    EXPECT_TRUE(Contains(r.Out, "Action 1: " + pages + "/00000000.bin at $00000000, 4 bytes")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "Action 2: " + pages + "/00010000.bin at $00004E20, 1 bytes")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "Action 3: " + pages + "/00020000.bin at $00004E21, 1 bytes")) << r.Out;
    EXPECT_EQ(ReadBytes(pages + "/00010000.bin"), "\x11");
    // Running with --pages but without --offset is a usage error, which exits with code 2 rather
    // than 1.
    const auto usage =
        RunCli({"firmware", "hex2bin", hex, (dir.Path() / "x.bin").string(), "--pages", pages});
    EXPECT_EQ(usage.ExitCode, 2);
}

TEST(FirmwareCli, Hex2BinRefusesWhatItWouldShiftAndWritesNothing) {
    TempFolder dir("cli-hex2bin-fail");
    const std::string hex = (dir.Path() / "fw.hex").string();
    const std::string bin = (dir.Path() / "fw.bin").string();
    struct Case {
        std::string Hex;
        std::string Err;
    };
    // The cases are a jump forward in address, a missing end record, a wrong checksum, and a data
    // record shorter than its length field. Each must exit 1 and leave no output file, so a bad
    // input never yields even a partial binary.
    for (const auto& c : std::vector<Case>{
             // Data at 0x10 after four bytes at 0: the parser would put it at 4.
             {std::string(Page0) + ":0400100005060708D2\n" + End,
              "Expect addr 0004, found addr 0010 on line 3"},
             {std::string(Page0), "File is incomplete"},
             {std::string(":020000040000FA\n:0400000001020304F3\n") + End, "Cecksum error line 2"},
             {std::string(":020000040000FA\n:04000000010203F2\n") + End, "line 2"},
         }) {
        SCOPED_TRACE(c.Hex);
        WriteBytes(hex, c.Hex);
        const auto r = RunCli({"firmware", "hex2bin", hex, bin});
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(Contains(r.Err, c.Err)) << r.Err;
        // The same bin path is reused across the cases. If one case wrote the file, every case
        // after it would fail this check.
        EXPECT_FALSE(fs::exists(bin));
    }
}

}  // namespace
}  // namespace ryvorn::testing
