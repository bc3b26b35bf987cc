// SPDX-License-Identifier: MIT
// Firmware updates that go wrong, against ryvorn-sim: packages a little off refused through
// "firmware update" (UDP and pty) and "firmware run" before a single request reaches a boot
// loader; a package filter held against every controller; faults in the middle of a good
// run ending "not updated" with their reason; and a controller left in its boot loader
// found at once and brought back by the same package.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/firmware/package_fixtures.h"
#include "tests/program/file_fixtures.h"
#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// This is the boot state reply of a controller no boot loader request has reached: still in its
// application, with every counter at 0.
const std::string Untouched = "boot mode=application erases=0 writes=0 unerased=0 starts=0";

// The bytes are repeatable and change their pattern every 256 bytes. The multiplier differs from
// the other e2e files.
std::string Image(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 11 + i / 256) & 0xFF);
    return bytes;
}

// The section Nr of images is count, which must match the number of FILE_n sections passed in. The
// filter defaults to 0617, which is the id code these tests expect from a simulator that has not
// been reconfigured.
std::string Info(const std::string& files, int count = 1, const std::string& filter = "0617") {
    return "[GENERAL]\nVersion=1\nNr of images=" + std::to_string(count) + "\nHardware Filter=" + filter +
           "\n" + files;
}

// This builds the body of one FILE_n section: an ARM7 image at the given offset, with the checksum
// turned on.
std::string ArmImage(const std::string& name, const std::string& offset = "$0") {
    return "Image file=" + name + "\nProcessor=ARM7\nOffset=" + offset + "\nChecksum=1\n";
}

// The command line with a home of its own, so that the update window's settings it reads and
// keeps stay in the test's folder.
struct SafetyE2e : ::testing::Test {
    TempFolder home{"firmware-safety"};
    // RYVORN_HOME points at the test's own folder, so the Config.ini that "firmware run" reads
    // stays in the test.
    RunResult Cli(std::vector<std::string> arguments) {
        std::vector<std::string> argv{CliProgram()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return ryvorn::testing::Run(argv, 90s, {"RYVORN_HOME=" + home.Path().string()});
    }
    // The return value is the path as the command line sees it, built on Prefix(), so it can be
    // placed directly into FILE= or an update argument.
    std::string Write(const std::string& name, const std::string& bytes) {
        WriteBytes(home.Path() / name, bytes);
        return home.Prefix() + name;
    }
    // Config.ini's kept device list: the controllers "firmware run" updates.
    void KeepDevices(const std::vector<std::string>& addresses) {
        // This rewrites Config.ini entirely, so any setting an earlier run kept there is dropped.
        // Device numbering starts at 1.
        fs::create_directories(home.Path() / "Config");
        std::string text = "[Firmware-update]\nDevice Count=" + std::to_string(addresses.size()) + "\n";
        for (std::size_t i = 0; i < addresses.size(); ++i)
            text += "Device " + std::to_string(i + 1) + "=" + addresses[i] + "\n";
        WriteBytes(home.Path() / "Config" / "Config.ini", text);
    }
};

TEST_F(SafetyE2e, BadPackagesAreRefusedOnEveryPathBeforeAnyRequest) {
    const std::string image = Image(1200);
    // Cutting the text before its last ':' removes the final record, which is the end of file
    // record. Everything before it stays valid.
    std::string truncated = HexImage(image);
    truncated.resize(truncated.rfind(':'));  // the end record lost
    std::string shifted = HexImage(image);
    // The +1 skips the newline. The 9 characters replaced are ':' plus the record's length and
    // address digits, so the record that belonged at 0x10 now claims 0x20.
    shifted.replace(shifted.find("\n:10001000") + 1, 9, ":10002000");  // the second record moved on
    std::string shiftedSum = shifted;
    {
        // The moved record's checksum, mended so that only its address is wrong.
        const std::size_t at = shifted.find(":10002000");
        const std::size_t end = shifted.find('\n', at);
        int sum = 0;
        for (std::size_t i = at + 1; i + 2 < end; i += 2) sum += std::stoi(shifted.substr(i, 2), nullptr, 16);
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", (256 - sum % 256) % 256);
        shiftedSum.replace(end - 2, 2, digits);
    }
    struct Case {
        const char* Name;
        std::string Package;
        std::string Message;
    };
    // Every package must be refused by "firmware update" over UDP and over the pty, and by
    // "firmware run", each with a message containing Message.
    const std::vector<Case> cases{
        {"an image named by no file: the folder itself",
         PackageEntry("p.QII", Info("[FILE_1]\nProcessor=ARM7\nOffset=$0\n")) + PackageEntry("a.bin", image),
         "is a folder, not a file"},
        {"a missing second image",
         PackageEntry("p.QII",
                      Info("[FILE_1]\n" + ArmImage("a.bin") + "[FILE_2]\n" + ArmImage("b.bin", "$8000"), 2)) +
             PackageEntry("a.bin", image),
         "b.bin does not exist"},
        {"a shifted HEX",
         PackageEntry("p.QII", Info("[FILE_1]\n" + ArmImage("fw.hex"))) + PackageEntry("fw.hex", shiftedSum),
         "Expect addr 0010, found addr 0020 on line 3"},
        {"a truncated HEX",
         PackageEntry("p.QII", Info("[FILE_1]\n" + ArmImage("fw.hex"))) + PackageEntry("fw.hex", truncated),
         "File is incomplete: it has no end of file record"},
        {"an offset that is not a number",
         PackageEntry("p.QII", Info("[FILE_1]\n" + ArmImage("a.bin", "0x4O00"))) +
             PackageEntry("a.bin", image),
         "0x4O00"},
    };
    // One simulator serves all the cases. This is only meaningful because each case checks that
    // its boot log stayed empty.
    SimProcess sim({}, false);
    ASSERT_TRUE(sim.Ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string package = Write("p.QIP", c.Package);
        // Both links are tried on the same package. Refusal must come from reading the package,
        // whichever link would carry the requests.
        for (const auto& link : {sim.UdpOptions(), sim.SerialOptions()}) {
            const auto r = Cli(With(link, {"firmware", "update", package}));
            EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
            EXPECT_TRUE(Contains(r.Err, c.Message)) << r.Err;
            EXPECT_FALSE(Contains(r.Out, ": updated")) << r.Out;
        }
        // "firmware run" takes its controllers from the kept device list, so one must exist before
        // the run.
        KeepDevices({"127.0.0.2"});
        const auto run = Cli(With(sim.UdpOptions(), {"firmware", "run", "FILE=" + package, "+U", "+E"}));
        EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
        EXPECT_TRUE(Contains(run.Out + run.Err, c.Message)) << run.Out << run.Err;
        // Not one request reached the boot loader: the controller runs its application as before.
        EXPECT_EQ(sim.Query("boot log"), "boot log");
        EXPECT_EQ(sim.Query("boot get"), Untouched);
    }
}

TEST_F(SafetyE2e, ThePackageFilterAndTheIdCodeAreHeldAgainstEveryController) {
    const std::string image = Image(1200);
    const std::string package = Write("p.QIP", PackageEntry("p.QII", Info("[FILE_1]\n" + ArmImage("a.bin"))) +
                                                   PackageEntry("a.bin", image));
    SimProcess first({}, false);
    ASSERT_TRUE(first.Ready());
    SimProcess second({"--identity", "id=0618"}, false, "127.0.0.3:" + first.UdpPort());
    ASSERT_TRUE(second.Ready());

    // The filter names the first controller's id code only: the second is left as it was.
    auto r =
        Cli(With(first.UdpOptions(), {"firmware", "update", package, "--devices", "127.0.0.2,127.0.0.3"}));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Out, "Device 127.0.0.2: updated")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "Device 127.0.0.3: not updated: the package is not for id code 0618"))
        << r.Out;
    EXPECT_EQ(second.Query("boot log"), "boot log");

    KeepDevices({"127.0.0.3", "127.0.0.2"});
    r = Cli(With(first.UdpOptions(), {"firmware", "run", "FILE=" + package, "+U", "+E"}));
    EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
    EXPECT_TRUE(Contains(r.Out, "Device 127.0.0.3: not updated: the package is not for id code 0618"))
        << r.Out;
    EXPECT_TRUE(Contains(r.Err, "127.0.0.3: Error while updating")) << r.Err;
    EXPECT_FALSE(Contains(r.Err, "127.0.0.2:")) << r.Err;
    EXPECT_EQ(second.Query("boot log"), "boot log");

    // A controller that does not answer is never "updated".
    r = Cli(With(first.UdpOptions(),
                 {"firmware", "update", package, "--devices", "127.0.0.2,127.0.0.9", "--json"}));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err, "127.0.0.9: its id code could not be read")) << r.Err;
    EXPECT_TRUE(Contains(r.Out, R"("address": "127.0.0.9", "id": null, "boot_loader_found": false, )"
                                R"("updated": false, "reason": "its id code could not be read")"))
        << r.Out;
    EXPECT_TRUE(Contains(r.Out, R"("address": "127.0.0.2", "id": "0617")")) << r.Out;
    // The JSON states that the image was written but not checked by reading it back.
    EXPECT_TRUE(Contains(r.Out, R"("verified": false, "verification": "written; not verified by read-back")"))
        << r.Out;
}

TEST_F(SafetyE2e, AFaultInTheMiddleOfARunEndsNotUpdatedAndTheNextRunBringsTheControllerBack) {
    const std::string image = Image(3000);
    const std::string package = Write("p.QIP", PackageEntry("p.QII", Info("[FILE_1]\n" + ArmImage("a.bin"))) +
                                                   PackageEntry("a.bin", image));
    struct Case {
        const char* Name;
        std::string Knob;
        std::string Reason;
    };
    // Each knob breaks the boot loader partway through an update. The reason names the address of
    // the block whose write failed.
    for (const Case& c : std::vector<Case>{
             {"the link lost at block 3", "boot silent 3", "writing the block at $00000200 failed"},
             {"silent after the erase", "boot silent 1", "writing the block at $00000000 failed"},
             {"a late acknowledgement", "boot lateack 2 8000", "writing the block at $00000100 failed"},
         }) {
        SCOPED_TRACE(c.Name);
        // A fresh simulator for each case keeps one case's knob from affecting the next.
        SimProcess sim({}, false);
        ASSERT_TRUE(sim.Ready());
        ASSERT_TRUE(sim.Command("boot check arm7"));
        ASSERT_TRUE(sim.Command(c.Knob));
        auto r = Cli(With(sim.UdpOptions(), {"firmware", "update", package}));
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(Contains(r.Out, "Device 127.0.0.2: not updated: " + c.Reason)) << r.Out << r.Err;
        // The controller comes back (power-cycled), still in its boot loader: found at once.
        ASSERT_TRUE(sim.Command("boot silent 0"));
        r = Cli(With(sim.UdpOptions(), {"firmware", "update", package}));
        EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
        EXPECT_TRUE(Contains(r.Out, "Device 127.0.0.2: was found running its boot loader")) << r.Out;
        EXPECT_TRUE(Contains(r.Out, "Device 127.0.0.2: updated")) << r.Out;
        // Because the controller is found already in its boot loader, the update must not fail
        // trying to read its id code for validation.
        EXPECT_FALSE(Contains(r.Err, "Read device idcode for validation failed")) << r.Err;
        const auto state = sim.Query("boot get");
        EXPECT_TRUE(state && Contains(*state, "mode=application")) << state.value_or("no answer");
    }
}

TEST_F(SafetyE2e, AControllerLeftInItsBootLoaderIsUpdatedByTheWindowsRun) {
    const std::string image = Image(1200);
    const std::string package = Write("p.QIP", PackageEntry("p.QII", Info("[FILE_1]\n" + ArmImage("a.bin"))) +
                                                   PackageEntry("a.bin", image));
    SimProcess sim({}, false);
    ASSERT_TRUE(sim.Ready());
    // The controller starts out in its boot loader before any run, as if an earlier update had
    // been cut off.
    ASSERT_TRUE(sim.Command("boot mode bootloader"));
    KeepDevices({"127.0.0.2"});
    const auto r = Cli(With(sim.UdpOptions(), {"firmware", "run", "FILE=" + package, "+U", "+E"}));
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    // The run's message has no colon after the address, unlike the "firmware update" lines.
    EXPECT_TRUE(Contains(r.Out, "Device 127.0.0.2 was found running its boot loader")) << r.Out;
    const auto state = sim.Query("boot get");
    EXPECT_TRUE(state && Contains(*state, "mode=application")) << state.value_or("no answer");
}

}  // namespace
}  // namespace ryvorn::testing
