// SPDX-License-Identifier: MIT
// ryvorn-cli firmware run against one ryvorn-sim standing for three controllers on UDP:
// the display builder's unattended parameters write a file at their offset, the update
// window's kept device list updates some controllers and fails the one a knob breaks, and
// search --package lists only the controllers the package is for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "tests/firmware/package_fixtures.h"
#include "tests/program/file_fixtures.h"
#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

using namespace std::chrono_literals;

// The bytes are repeatable, and the i / 256 term shifts the pattern at each 256-byte step so that
// blocks differ. For example, byte 0 is 0x00 and byte 256 is (1792 + 1) & 0xFF = 0x01, so a block
// written at the wrong place shows up in a dump.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// Three controllers on one loopback network and port: 127.0.0.2, .3 and .4.
struct FirmwareRunE2e : ::testing::Test {
    SimProcess sim{{"--udp", "127.0.0.3:0", "--udp", "127.0.0.4:0"}, false};
    TempFolder home{"firmware-run-home"};
    void SetUp() override { ASSERT_TRUE(sim.Ready()); }
    // RYVORN_HOME points the program at the test's own folder, so the Config.ini it reads and
    // writes stays there. The 90 s deadline leaves room for a whole run over several controllers.
    RunResult Cli(std::vector<std::string> arguments) {
        std::vector<std::string> argv{CliProgram()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return ryvorn::testing::Run(argv, 90s, {"RYVORN_HOME=" + home.Path().string()});
    }
    // Prefix() is joined directly to a relative name, here and in the FILE= arguments, so it must
    // end with a path separator.
    std::string ConfigFile() const { return home.Prefix() + "Config/Config.ini"; }
};

TEST_F(FirmwareRunE2e, UnattendedParametersWriteTheFileAtItsOffsetAndAreKept) {
    const std::string image = Pattern(700);
    WriteBytes(home.Path() / "res.bin", image);
    // With ADDR= set, only that controller is updated. OFF=16384 is decimal for $4000. After -C,
    // the kept "Checksum active" setting is 0.
    const auto r = Cli(With(sim.UdpOptions(), {"firmware", "run", "FILE=" + home.Prefix() + "res.bin",
                                               "ADDR=127.0.0.3", "OFF=16384", "PROC=1", "+U", "-C", "+E"}));
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("info    Offset   : $00004000"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("status Device 127.0.0.3, status: Target is started"), std::string::npos) << r.Out;
    // 16384 is the $4000 offset reported above. The 700 bytes read back must equal the file byte
    // for byte.
    const auto dump = sim.Query("boot @127.0.0.3 dump 16384 700");
    ASSERT_TRUE(dump);
    EXPECT_EQ(*dump, "boot dump " + HexOf(image));
    // The other controllers were not touched.
    EXPECT_EQ(sim.Query("boot @127.0.0.2 get"),
              "boot mode=application erases=0 writes=0 unerased=0 starts=0");

    // The run keeps its parameters in Config.ini's Firmware-update section: the offset in $-hex,
    // the checksum flag, the device list made from ADDR=, and the file path.
    TIniFile ini;
    ini.LoadFromFile(ConfigFile());
    EXPECT_EQ(ini.ReadString("Firmware-update", "Flash offset", ""), "$00004000");
    EXPECT_EQ(ini.ReadString("Firmware-update", "Checksum active", ""), "0");
    EXPECT_EQ(ini.ReadString("Firmware-update", "Device Count", ""), "1");
    EXPECT_EQ(ini.ReadString("Firmware-update", "Device 1", ""), "127.0.0.3");
    EXPECT_EQ(ini.ReadString("Firmware-update", "Last update file", ""), home.Prefix() + "res.bin");
}

TEST_F(FirmwareRunE2e, KeptDeviceListUpdatesEachAndAFailingControllerFailsTheRun) {
    WriteBytes(home.Path() / "fw.img", Pattern(300));
    std::filesystem::create_directories(home.Path() / "Config");
    // No ADDR= is given below, so the run takes its controllers from this kept list, in order.
    WriteBytes(
        ConfigFile(),
        "[Firmware-update]\nDevice Count=3\nDevice 1=127.0.0.2\nDevice 2=127.0.0.3\nDevice 3=127.0.0.4\n");
    ASSERT_TRUE(sim.Command("boot @127.0.0.3 noflash 1"));
    const auto r = Cli(With(sim.UdpOptions(), {"firmware", "run", "--json",
                                               "FILE=" + home.Prefix() + "fw.img", "OFF=$8000", "-C", "+U"}));
    // A single failed controller makes the whole run exit 1. The error output names only that
    // controller, and the ones before and after it are still written.
    EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
    EXPECT_NE(
        r.Out.find(R"({"level": 2, "kind": "error", "text": "Device 127.0.0.3, status: No Flash support"})"),
        std::string::npos)
        << r.Out;
    EXPECT_NE(r.Err.find("127.0.0.3: Error while updating"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("127.0.0.2:"), std::string::npos) << r.Err;
    for (const char* updated : {"127.0.0.2", "127.0.0.4"}) {
        const auto dump = sim.Query(std::string("boot @") + updated + " dump 32768 300");
        EXPECT_EQ(dump, "boot dump " + HexOf(Pattern(300))) << updated;
    }
}

TEST_F(FirmwareRunE2e, IllegalParametersAndARefusedFileRunNothing) {
    // Both the unknown word and the missing file are reported as illegal parameters on stdout, and
    // the run then stops. The boot loader state below shows that no request was sent.
    const auto r = Cli(With(sim.UdpOptions(), {"firmware", "run", "XYZ", "FILE=/nonexistent.img", "+U"}));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "error  Unlegal parameter [XYZ]\nerror  Unlegal parameter [FILE=/nonexistent.img]\n");
    EXPECT_EQ(sim.Query("boot get"), "boot mode=application erases=0 writes=0 unerased=0 starts=0");
}

TEST_F(FirmwareRunE2e, SearchWithAPackageListsOnlyTheControllersItIsFor) {
    ASSERT_TRUE(sim.Command("identity @127.0.0.4 id=0610"));
    WriteBytes(home.Path() / "p.QIP",
               PackageEntry("pkg.QII",
                            "[GENERAL]\nVersion=1\nNr of images=1\nHardware Filter=0617\n"
                            "[FILE_1]\nImage file=a.bin\nProcessor=ARM7\n") +
                   PackageEntry("a.bin", Pattern(100)));
    // search --package drops every controller whose id code the package's filter does not name. A
    // plain search still lists all three.
    auto r = Cli(With(sim.UdpOptions(), {"search", "--package", home.Prefix() + "p.QIP"}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "127.0.0.2 I:0617 V:0205 Swad\n127.0.0.3 I:0617 V:0205 Swad\n");
    r = Cli(With(sim.UdpOptions(), {"search"}));
    EXPECT_EQ(r.Out,
              "127.0.0.2 I:0617 V:0205 Swad\n127.0.0.3 I:0617 V:0205 Swad\n127.0.0.4 I:0610 V:0205 Swad\n");
}

}  // namespace
}  // namespace ryvorn::testing
