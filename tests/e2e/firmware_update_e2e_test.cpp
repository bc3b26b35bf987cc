// SPDX-License-Identifier: MIT
// ryvorn-cli firmware info and update against ryvorn-sim's boot loader: a package built
// here (one ARM7 image as Intel HEX) written into two controllers on UDP and one on a pty,
// each fault of the boot loader ending its controller with its status while the next is
// still updated, and package entries that name a place outside the extraction folder.
#include <gtest/gtest.h>
#include <unistd.h>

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

// ryvorn-cli with a deadline of its own (an update takes seconds per controller).
RunResult CliWithin(std::vector<std::string> arguments, std::chrono::milliseconds deadline,
                    const std::vector<std::string>& environment = {}) {
    // The program path goes first, so the arguments read as they would on a command line.
    arguments.insert(arguments.begin(), CliProgram());
    return ryvorn::testing::Run(arguments, deadline, environment);
}

// Bytes 64 to 67 are zeroed because the programmer writes the checksum there. That lets
// ExpectFlashHolds compare these bytes against the flash.
std::string Image(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + i / 256) & 0xFF);
    for (std::size_t i = 64; i < 68; ++i) bytes[i] = 0;  // the checksum word, zero in the build
    return bytes;
}

// The flash of a simulated controller from 0, as the image should stand in it: the file
// with its ARM7 header (checksum, size, date, time at 64..99) filled in by the programmer.
void ExpectFlashHolds(SimProcess& sim, const std::string& image) {
    // The reply is hex text with two characters per byte. Character n * 2 starts byte n, and the
    // "boot dump " prefix is 10 characters.
    const auto dump = sim.Query("boot dump 0 " + std::to_string(image.size()));
    ASSERT_TRUE(dump && dump->rfind("boot dump ", 0) == 0) << dump.value_or("no answer");
    const std::string flash = dump->substr(10);
    const std::string expected = HexOf(image);
    // Characters 0 to 127 are bytes 0 to 63. Characters 128 to 199, the header at bytes 64 to 99,
    // are skipped because the programmer fills them in. From byte 100 onward, the flash must equal
    // the file.
    EXPECT_EQ(flash.substr(0, 128), expected.substr(0, 128));
    EXPECT_EQ(flash.substr(200), expected.substr(200));
    const std::uint32_t size = static_cast<std::uint32_t>(image.size());
    // Bytes 68 to 71 must hold the image size, low byte first, with the top byte 0. For example,
    // 5000 = 0x1388 is stored as the bytes 88 13 00 00.
    EXPECT_EQ(flash.substr(136, 8),
              HexOf(std::string{static_cast<char>(size & 0xFF), static_cast<char>(size >> 8 & 0xFF),
                                static_cast<char>(size >> 16 & 0xFF), 0}));
    const auto state = sim.Query("boot get");
    // After one update, the controller runs its application, has no sector left unerased, and was
    // started exactly once.
    EXPECT_TRUE(state && Contains(*state, "mode=application") && Contains(*state, "unerased=0") &&
                Contains(*state, "starts=1"))
        << state.value_or("no answer");
}

struct Package {
    // The package's general filter admits 0617 and 0618. The one image is a HEX file for ARM7 at
    // $4000 with the checksum turned on. A non-empty imageFilter adds a Hardware Filter line to
    // that image alone.
    explicit Package(const TempFolder& dir, const std::string& image, const std::string& imageFilter = {})
        : Path((dir.Path() / "fw.QIP").string()) {
        const std::string info =
            "[GENERAL]\nVersion=1\nNr of images=1\nHardware Filter=0617;0618\n"
            "[FILE_1]\nImage file=fw.hex\nProcessor=ARM7\nOffset=$4000\nChecksum=1\n" +
            (imageFilter.empty() ? std::string() : "Hardware Filter =" + imageFilter + "\n");
        WriteBytes(Path, PackageEntry("fw.QII", info) + PackageEntry("fw.hex", HexImage(image)));
    }
    std::string Path;
};

TEST(FirmwareUpdateCli, InfoListsThePackageAndKeepsItsEntriesInside) {
    TempFolder dir("cli-fw-info");
    const std::string image = Image(3000);
    // The process id keeps the name unique. The "../../" prefix points the entry outside the
    // extraction folder, and the checks below require that it lands neither in dir nor in dir's
    // parent.
    const std::string evil = "ryvorn-evil-" + std::to_string(::getpid()) + ".bin";
    WriteBytes(dir.Path() / "fw.QIP",
               PackageEntry("fw.QII",
                            "[GENERAL]\nVersion=1\nNr of images=1\nHardware Filter=0617; 0618\n"
                            "[FILE_1]\nImage file=fw.hex\nProcessor=ARM7\nOffset=$4000\n") +
                   PackageEntry("fw.hex", HexImage(image)) + PackageEntry(evil, "x", "../../"));
    // TMPDIR moves the extraction into dir, so any leftover file shows up in the listing below.
    const auto r = CliWithin({"firmware", "info", (dir.Path() / "fw.QIP").string(), "--json"}, 20s,
                             {"TMPDIR=" + dir.Path().string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, "\"version\": 1")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "\"filter_ids\": [\"0617\", \"0618\"]")) << r.Out;
    // The image is listed under its converted page file name, 00000000.bin, and not under the
    // fw.hex name given in the package.
    EXPECT_TRUE(Contains(r.Out, "\"image\": \"00000000.bin\", \"processor\": \"ARM7\", \"offset\": 0"))
        << r.Out;
    EXPECT_TRUE(Contains(r.Out, "\"size\": 3000")) << r.Out;
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / evil));
    EXPECT_FALSE(fs::exists(dir.Path() / evil));
    // Nothing of the extraction is left behind.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.Path())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"fw.QIP"});

    // Only the first 12 bytes of an entry are written. The cut package must be reported as
    // corrupted with its path, and must exit 1.
    WriteBytes(dir.Path() / "bad.QIP", PackageEntry("fw.QII", "x").substr(0, 12));
    const auto bad = RunCli({"firmware", "info", (dir.Path() / "bad.QIP").string()});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_TRUE(
        Contains(bad.Err, "Firmware package " + (dir.Path() / "bad.QIP").string() + " is corrupted: "))
        << bad.Err;
}

TEST(FirmwareUpdateCli, PackageUpdatesTwoControllersOverUdp) {
    TempFolder dir("cli-fw-udp");
    const std::string image = Image(5000);
    Package package(dir, image);
    SimProcess first({}, false);
    ASSERT_TRUE(first.Ready());
    // The second simulator shares the first one's UDP port under 127.0.0.3. The program is given
    // only the first one's UDP options, so both must be reachable through that one port.
    SimProcess second({"--identity", "id=0618"}, false, "127.0.0.3:" + first.UdpPort());
    ASSERT_TRUE(second.Ready());
    ASSERT_EQ(second.UdpPort(), first.UdpPort());
    for (SimProcess* sim : {&first, &second}) ASSERT_TRUE(sim->Command("boot check arm7"));

    const auto r = CliWithin(
        With(first.UdpOptions(), {"firmware", "update", package.Path, "--devices", "127.0.0.2,127.0.0.3"}),
        60s);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, "Device 127.0.0.2: updated")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "Device 127.0.0.3: updated")) << r.Out;
    // The per-controller status lines go to stderr, while the "updated" results go to stdout.
    EXPECT_TRUE(Contains(r.Err, "Device 127.0.0.3, status: Target is started")) << r.Err;
    ExpectFlashHolds(first, image);
    ExpectFlashHolds(second, image);
}

// An application that takes a while to come up after its start is waited for.
TEST(FirmwareUpdateCli, ApplicationComingUpSlowlyIsWaitedFor) {
    TempFolder dir("cli-fw-slow");
    const std::string image = Image(1200);
    Package package(dir, image);
    SimProcess sim({}, false);
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(sim.Command("boot check arm7"));
    // slowstart makes the application take a while to answer after its start. The update must wait
    // for it rather than report a failure.
    ASSERT_TRUE(sim.Command("boot slowstart 2"));
    const auto r = CliWithin(With(sim.UdpOptions(), {"firmware", "update", package.Path}), 60s);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, "Device 127.0.0.2: updated")) << r.Out;
}

// An image for another hardware id is left out; a controller that got none is not updated,
// whether the id differs in its low 16 bits or only above them.
TEST(FirmwareUpdateCli, ControllerWithoutAnImageOfThePackageFails) {
    // Neither filter matches the simulator's id code 0617, so the image-level filter leaves the
    // controller without an image.
    for (const std::string filter : {"0618", "10617"}) {
        SCOPED_TRACE(filter);
        TempFolder dir("cli-fw-noimage");
        Package package(dir, Image(1200), filter);
        SimProcess sim({}, false);
        ASSERT_TRUE(sim.Ready());
        const auto r = CliWithin(With(sim.UdpOptions(), {"firmware", "update", package.Path}), 60s);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(Contains(r.Err, "no image of the package is for id code 0617")) << r.Err;
        EXPECT_FALSE(Contains(r.Out, ": updated")) << r.Out;
        EXPECT_TRUE(
            Contains(r.Out, "Device 127.0.0.2: not updated: no image of the package is for id code 0617"))
            << r.Out;
        const auto state = sim.Query("boot get");
        // writes=0 shows that the missing image was found before any block was written.
        EXPECT_TRUE(state && Contains(*state, "writes=0")) << state.value_or("no answer");
    }
}

TEST(FirmwareUpdateCli, SingleImageOverAPty) {
    TempFolder dir("cli-fw-pty");
    std::string image(450, '\0');
    // The bytes are i * 7, wrapping at 256.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
    WriteBytes(dir.Path() / "h8.img", image);
    SimProcess sim({}, false);
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(sim.Command("boot check h8"));
    const auto r =
        CliWithin(With(sim.SerialOptions(), {"firmware", "update", (dir.Path() / "h8.img").string(),
                                             "--offset", "0x4000", "--processor", "H8", "--checksum"}),
                  60s);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto log = sim.Query("boot log");
    ASSERT_TRUE(log);
    // The log lists the boot loader requests in order. The writes are 200 bytes long at
    // hexadecimal addresses: 0x4000, 0x40C8 (200 bytes on), and 0x4190 with the last 50 bytes,
    // which makes 450. Then 2 bytes are written at 0x41C2, just past the image, before the target
    // is started.
    EXPECT_TRUE(Contains(
        *log, "erase:40C7 info:40C7 write:4000/200 write:40C8/200 write:4190/50 write:41C2/2 target"))
        << *log;
    const auto dump = sim.Query("boot dump 0x4000 450");
    ASSERT_TRUE(dump);
    // The flash from 0x4000 must hold the 450 image bytes unchanged. The 2 bytes after them fall
    // outside this dump.
    EXPECT_EQ(*dump, "boot dump " + HexOf(image));
}

TEST(FirmwareUpdateCli, EachBootLoaderFaultFailsItsControllerAndTheNextIsUpdated) {
    TempFolder dir("cli-fw-faults");
    const std::string image = Image(1200);
    Package package(dir, image);
    struct Case {
        std::string Knob;
        std::string Status;
        std::string Reason;
    };
    // Each knob breaks only the first controller. The second must still be updated, and the
    // summary must count 1 of 2 not updated, with the fault's reason.
    for (const Case& c : std::vector<Case>{
             {"boot noflash 1", "No Flash support", "its boot loader has no flash support"},
             {"boot erasefail 0", "Failed", "erasing the sector at $00000000 failed"},
             {"boot badwrite 2", "Failed", "writing the block at $00000100 failed"},
             {"boot silent 3", "Failed", "writing the block at $00000200 failed"},
             {"identity id=0999", "QIP file not suitable for connected device",
              "the package is not for id code 0999"},
         }) {
        SCOPED_TRACE(c.Knob);
        SimProcess first({}, false);
        ASSERT_TRUE(first.Ready());
        // Built without --identity, the second simulator keeps its default id code, which the
        // package's filter admits.
        SimProcess second({}, false, "127.0.0.3:" + first.UdpPort());
        ASSERT_TRUE(second.Ready());
        ASSERT_TRUE(first.Command(c.Knob));
        const auto r = CliWithin(With(first.UdpOptions(), {"firmware", "update", package.Path, "--devices",
                                                           "127.0.0.2,127.0.0.3"}),
                                 60s);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(Contains(r.Err, "Device 127.0.0.2, status: " + c.Status)) << r.Err;
        EXPECT_TRUE(Contains(
            r.Err,
            "ryvorn-cli: firmware update: 1 of 2 controller(s) not updated (127.0.0.2: " + c.Reason + ")"))
            << r.Err;
        EXPECT_TRUE(Contains(r.Out, "Device 127.0.0.3: updated")) << r.Out;
        const auto dump = second.Query("boot dump 0 1200");
        ASSERT_TRUE(dump);
        // Characters 10 onward follow the "boot dump " prefix. The first 128 characters are the
        // first 64 bytes, which come before the header the programmer fills in.
        EXPECT_EQ(dump->substr(10, 128), HexOf(image.substr(0, 64)));
    }
}

}  // namespace
}  // namespace ryvorn::testing
