// SPDX-License-Identifier: MIT
// ryvorn-cli's configuration commands against ryvorn-sim over a pty and over UDP: the tree
// discovered and saved, read with the description file, every kind written, refusals and
// unanswered writes, a write that changes the tree, the live values watched, and the
// values exported and imported back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/support/sim_link_test.h"

namespace ryvorn::testing {
namespace {

namespace fs = std::filesystem;

struct ConfigE2E : SimLinkTest {
    ConfigE2E() : SimLinkTest("config-e2e") {}
    std::string xml = (dir / "tree.xml").string();
    std::string csv = (dir / "values.csv").string();

    std::string SimGet(const std::string& name) { return sim.Query("config get " + name).value_or("(none)"); }
};

INSTANTIATE_TEST_SUITE_P(PtyAndUdp, ConfigE2E, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pty" : "Udp"; });

TEST_P(ConfigE2E, DiscoverSaveAndReadWithTheDescription) {
    const auto discover = Cli({"config", "discover", "--save", xml});
    ASSERT_EQ(discover.ExitCode, 0) << discover.Err;
    for (const char* line :
         {"Device\n", "\n  1.1 Name = Line 1\n", "\n  1.2 Capacity = 1500.00 kg\n", "\n  1.3 Mode = Fill\n",
          "\n  Network\n", "\n    1.1.1 Address = 192.168.1.20\n", "\n    1.2.2 Temperature = 21.50 C\n",
          "\n    Inputs\n", "\n      1.2.1.1 Count = "})
        EXPECT_TRUE(Contains(discover.Out, line)) << line << "\n" << discover.Out;
    EXPECT_FALSE(Contains(discover.Out, "Service code")) << discover.Out;  // hidden
    ASSERT_TRUE(fs::exists(xml));

    // The description file instead of a discovery: only the named values are read.
    ASSERT_TRUE(sim.Command("config set Device.Network.Port 6800"));
    const auto read = Cli({"config", "read", "--description", xml, "Device.Network", "device.capacity"});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    EXPECT_EQ(read.Out,
              "Device.Network.Address = 192.168.1.20\nDevice.Network.Port = 6800\n"
              "Device.Network.Gateway = 192.168.1.1\nDevice.Capacity = 1500.00 kg\n");
    const auto json = Cli({"config", "read", "--description", xml, "Device.Mode", "--json"});
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    EXPECT_EQ(json.Out, "[{\"name\": \"Device.Mode\", \"value\": \"Fill\"}]\n");

    // An invalid value shows as "------"; an unknown name is a usage error.
    ASSERT_TRUE(sim.Command("config status Device.Capacity 0"));
    const auto invalid = Cli({"config", "read", "--description", xml, "Device.Capacity"});
    EXPECT_EQ(invalid.Out, "Device.Capacity = ------\n");
    const auto unknown = Cli({"config", "read", "--description", xml, "Device.Nope"});
    EXPECT_EQ(unknown.ExitCode, 2);
    EXPECT_TRUE(Contains(unknown.Err, "ryvorn-cli: config read: no property or node named Device.Nope"))
        << unknown.Err;

    // A controller without the tree.
    ASSERT_TRUE(sim.Command("config off"));
    const auto off = Cli({"config", "discover"});
    EXPECT_EQ(off.ExitCode, 1);
    EXPECT_TRUE(Contains(off.Err, "the controller has no configuration tree")) << off.Err;
}

// The numbers discover prints beside the captions name the properties in read and write;
// a number no property has is refused as an unknown name.
TEST_P(ConfigE2E, TheNumbersDiscoverPrintsNameProperties) {
    const auto read = Cli({"config", "read", "1.2", "1.1.2"});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    EXPECT_EQ(read.Out, "Device.Capacity = 1500.00 kg\nDevice.Network.Port = 6768\n");
    const auto write = Cli({"config", "write", "1.1=Line 7"});
    ASSERT_EQ(write.ExitCode, 0) << write.Err;
    EXPECT_EQ(write.Out, "Device.Name: ok\n");
    EXPECT_EQ(Cli({"config", "read", "Device.Name"}).Out, "Device.Name = Line 7\n");
    for (const char* unknown : {"1.9", "1..2", "1.2."}) {
        const auto r = Cli({"config", "read", unknown});
        EXPECT_EQ(r.ExitCode, 2) << unknown;
        EXPECT_EQ(r.Err, std::string("ryvorn-cli: config read: no property or node named ") + unknown + "\n");
    }
}

TEST_P(ConfigE2E, TheCommandLineIsUtf8AndTheControllerLatin1) {
    const auto write = Cli({"config", "write",
                            "Device.Name=Gr\xc3\xb6\xc3\x9f"
                            "e"});
    ASSERT_EQ(write.ExitCode, 0) << write.Err;
    EXPECT_EQ(SimGet("Device.Name"),
              "Gr\xf6\xdf"
              "e");
    const auto read = Cli({"config", "read", "Device.Name"});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    EXPECT_EQ(read.Out,
              "Device.Name = Gr\xc3\xb6\xc3\x9f"
              "e\n");
}

TEST_P(ConfigE2E, WriteEveryKindWithRetriesRefusalsAndRediscovery) {
    ASSERT_TRUE(sim.Command("config drop write Device.Capacity 2"));  // answered on the third attempt
    const auto write =
        Cli({"config", "write", "Device.Name=Line 2", "Device.Capacity=12.5 kg", "Device.Mode=auto",
             "Device.Network.Address=10.0.0.7", "Device.Process.Filter=4", "Device.Save=1"});
    ASSERT_EQ(write.ExitCode, 0) << write.Err;
    EXPECT_EQ(write.Out,
              "Device.Name: ok\nDevice.Capacity: ok\nDevice.Mode: ok\nDevice.Save: SUCCESSFUL\n"
              "Device.Network.Address: ok\nDevice.Process.Filter: ok\n");
    EXPECT_EQ(SimGet("Device.Name"), "Line 2");
    EXPECT_EQ(SimGet("Device.Capacity"), "12.50 kg");
    EXPECT_EQ(SimGet("Device.Mode"), "Auto");
    EXPECT_EQ(SimGet("Device.Network.Address"), "10.0.0.7");
    EXPECT_EQ(SimGet("Device.Process.Filter"), "4");

    // Values are checked before anything is sent.
    for (const auto& [assignment, why] : std::vector<std::pair<std::string, std::string>>{
             {"Device.Capacity=20000", "out of range"},
             {"Device.Network.Address=10.0.0.300", "not a value of this property"},
             {"Device.Mode=Sideways", "not a value of this property"},
             {"Device.Process.Weight=1", "Device.Process.Weight is not writable"},
             {"Device.Nope=1", "no property named Device.Nope"}}) {
        const auto bad = Cli({"config", "write", assignment});
        EXPECT_EQ(bad.ExitCode, 2) << assignment;
        EXPECT_TRUE(Contains(bad.Err, why)) << bad.Err;
    }
    EXPECT_EQ(SimGet("Device.Capacity"), "12.50 kg");

    // A refusal fails the write and names the property; the next property is still written.
    ASSERT_TRUE(sim.Command("config refuse Device.Name Locked by key switch"));
    const auto refused = Cli({"config", "write", "Device.Name=Line 3", "Device.Network.Port=7000"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Out, "Device.Name: Locked by key switch\nDevice.Network.Port: ok\n");
    EXPECT_TRUE(
        Contains(refused.Err, "Write failed on property [Device.Name]. Message [ Locked by key switch ]"))
        << refused.Err;
    EXPECT_EQ(SimGet("Device.Name"), "Line 2");
    EXPECT_EQ(SimGet("Device.Network.Port"), "7000");

    // A write the controller never answers: three attempts.
    ASSERT_TRUE(sim.Command("config drop write Device.Name 3"));
    const auto silent = Cli({"--timeout", "100", "config", "write", "Device.Name=Line 4"});
    EXPECT_EQ(silent.ExitCode, 1);
    EXPECT_EQ(silent.Out, "Device.Name: Unspecified communication error\n");

    // Layout changes the controller's tree: the write is followed by a new discovery.
    ASSERT_TRUE(sim.Command("config restructure Device.Process.Layout"));
    const auto layout = Cli({"config", "write", "Device.Process.Layout=Extended"});
    ASSERT_EQ(layout.ExitCode, 0) << layout.Err;
    const auto after = Cli({"config", "read", "Device.Extra"});
    ASSERT_EQ(after.ExitCode, 0) << after.Err;
    EXPECT_EQ(after.Out, "Device.Extra.Level = 50\n");
}

TEST_P(ConfigE2E, ExportAndImportBack) {
    const auto exported = Cli({"config", "export", csv});
    ASSERT_EQ(exported.ExitCode, 0) << exported.Err;
    std::ifstream in(csv, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.rfind("\"version\",\"1.0.0.9.0.1\"\r\n\"decimal "
                         "seperator\",\".\"\r\n\"Device.Name\",\"Line 1\",\"\"\r\n",
                         0),
              0u)
        << text;
    EXPECT_TRUE(Contains(text, "\"Device.Mode\",\"1\",\"0=Off 1=Fill 2=Empty 3=Auto \"\r\n")) << text;

    const auto same = Cli({"config", "import", csv});
    ASSERT_EQ(same.ExitCode, 0) << same.Err;
    EXPECT_EQ(same.Out, "File contains no differences\n");

    // Changed on the controller: the import shows the change, then writes it back.
    ASSERT_TRUE(sim.Command("config set Device.Capacity 99"));
    ASSERT_TRUE(sim.Command("config set Device.Mode Empty"));
    const auto dry = Cli({"config", "import", csv, "--dry-run"});
    ASSERT_EQ(dry.ExitCode, 0) << dry.Err;
    EXPECT_EQ(dry.Out, "Device.Capacity 99.00 kg --> 1500.00 kg\nDevice.Mode 2 --> 1\n");
    EXPECT_EQ(SimGet("Device.Capacity"), "99.00 kg");
    const auto back = Cli({"config", "import", csv});
    ASSERT_EQ(back.ExitCode, 0) << back.Err;
    EXPECT_EQ(back.Out,
              "Device.Capacity 99.00 kg --> 1500.00 kg\nDevice.Mode 2 --> 1\nDevice.Capacity: ok\n"
              "Device.Mode: ok\n");
    EXPECT_EQ(SimGet("Device.Capacity"), "1500.00 kg");
    EXPECT_EQ(Cli({"config", "import", csv}).Out, "File contains no differences\n");

    // A decimal comma: the records take ';', and the file says which separator it used.
    const std::string comma = (dir / "comma.csv").string();
    const auto commaExport = Cli({"--decimal-separator", ",", "config", "export", comma, "--node", "Device"});
    ASSERT_EQ(commaExport.ExitCode, 0) << commaExport.Err;
    std::ifstream commaIn(comma, std::ios::binary);
    const std::string commaText((std::istreambuf_iterator<char>(commaIn)), {});
    EXPECT_TRUE(Contains(commaText, "\"Device.Capacity\";\"1500,00 kg\";\"kg\"\r\n")) << commaText;
    EXPECT_EQ(Cli({"--list-separator", ";", "config", "import", comma}).Out,
              "File contains no differences\n");

    // Offline, from a description file; records that match nothing are listed.
    ASSERT_EQ(Cli({"config", "discover", "--save", xml}).ExitCode, 0);
    const auto offline =
        RunCli({"config", "export", csv, "--description", xml, "--offline", "--node", "Device.Network"});
    ASSERT_EQ(offline.ExitCode, 0) << offline.Err;
    // A name with control bytes is listed with them escaped.
    std::ofstream(csv, std::ios::app) << "\"Device.Gone\",\"1\"\r\n\"Device.Network.Port\",\"many\"\r\n"
                                         "\"Device.\x1b[2JWiped\x7f\",\"1\"\r\n";
    const auto partial = Cli({"config", "import", csv});
    EXPECT_EQ(partial.ExitCode, 1);
    EXPECT_EQ(partial.Out,
              "missing: Device.Gone\nmissing: Device.\\x1B[2JWiped\\x7F\n"
              "error: Device.Network.Port: not a value of this property [many]\n");
}

// The simulator's live weight moves by 0.1 kg with every read it answers, so its change
// counts the reads: a watch of two seconds reads it about once per interval (200 ms by
// default), not as fast as the controller answers.
TEST_P(ConfigE2E, WatchReadsTheLiveValuesOncePerInterval) {
    const auto weight = [&] { return std::stod(SimGet("Device.Process.Weight")); };
    const struct {
        const char* Interval;  // nullptr: the default
        int MostReads;         // the read pass, the rounds of two seconds, and a margin
    } cases[] = {{nullptr, 1 + 2000 / 200 + 4}, {"1000", 1 + 2000 / 1000 + 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Interval ? c.Interval : "default");
        const double before = weight();
        std::vector<std::string> command{"config", "watch", "Device.Process", "--seconds", "2"};
        if (c.Interval) command.insert(command.end(), {"--interval", c.Interval});
        const auto watch = Cli(command);
        ASSERT_EQ(watch.ExitCode, 0) << watch.Err;
        const long reads = std::lround((weight() - before) * 10);
        EXPECT_GE(reads, 2);  // the read pass and at least one live round
        EXPECT_LE(reads, c.MostReads);
    }
}

TEST_P(ConfigE2E, WatchTheLiveValuesAndTheirErrors) {
    ASSERT_TRUE(sim.Command("config drop read Device.Process.Weight 0"));
    const auto watch = Cli({"config", "watch", "Device.Process", "--seconds", "1"});
    ASSERT_EQ(watch.ExitCode, 0) << watch.Err;
    EXPECT_TRUE(Contains(watch.Out, "Device.Process.Weight = ")) << watch.Out;
    EXPECT_FALSE(Contains(watch.Out, "Device.Process.Inputs.Count = ")) << watch.Out;  // not in view
    EXPECT_TRUE(Contains(watch.Out, "\nreads: ")) << watch.Out;

    // Ten reads in a row without an answer show the live-data error until one is answered
    // (the first one ends the read pass, the others are live polls).
    ASSERT_TRUE(sim.Command("config drop read Device.Process.Weight 12"));
    const auto failing =
        Cli({"--timeout", "50", "config", "watch", "Device.Process", "--seconds", "3", "--interval", "20"});
    ASSERT_EQ(failing.ExitCode, 0) << failing.Err;
    const size_t error = failing.Out.find("status: Error reading live data.\n");
    ASSERT_NE(error, std::string::npos) << failing.Out;
    EXPECT_NE(failing.Out.find("status: ok\n", error), std::string::npos) << failing.Out;
    const size_t failures = failing.Out.rfind(" failures: ");
    ASSERT_NE(failures, std::string::npos) << failing.Out;
    // The twelve unanswered ones, and any a busy machine adds.
    EXPECT_GE(std::stoi(failing.Out.substr(failures + 11)), 12) << failing.Out;
}

}  // namespace
}  // namespace ryvorn::testing
