// SPDX-License-Identifier: MIT
#include "app/main_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/atomic_file.h"
#include "base/ini_file.h"
#include "tests/app/temp_directory.h"

namespace ryvorn {
namespace {

namespace fs = std::filesystem;

// What a fresh installation writes: every section in file order ("Directories" has no keys
// and so no header), every key as spelt, every default.
constexpr const char* FreshConfig =
    "[Firmware-update]\n"
    "Last update file=\n"
    "Arm active=1\n"
    "Checksum active=1\n"
    "Flash offset=$00001000\n"
    "Device Count=0\n"
    "\n"
    "[Devices]\n"
    "Serial Address=0\n"
    "IP Address=10.1.2.1\n"
    "\n"
    "[Protocol common]\n"
    "Communication layer=0\n"
    "\n"
    "[Serial Communication]\n"
    "Com port=0\n"
    "Baudrate=57600\n"
    "\n"
    "[UDP Communication]\n"
    "Remote port=6768\n"
    "Local port=0\n"
    "\n"
    "[USB Communication]\n"
    "USB port=0\n"
    "\n"
    "[KestBuilder]\n"
    "Grid active=0\n"
    "Snap active=1\n"
    "Grid Size=8\n"
    "Active project=\n"
    "Save at compile=0\n"
    "Nr of backup versions=6\n"
    "Language=Default\n"
    "\n"
    "[Application]\n"
    "Auto load=0\n"
    "Auto Save=0\n"
    "Split subroutine(s)=1\n"
    "Communication offline=0\n"
    "Auto color =1\n"
    "\n"
    "[Export project]\n"
    "Add program data=1\n"
    "Add help files=1\n"
    "Add config files=1\n"
    "Add visualisation=1\n"
    "Add readme file=1\n"
    "Add application=1\n"
    "Add template files=1\n"
    "Start explorer=1\n"
    "Last export map=Export project\n";

// Renders the settings as INI text without touching a file, so two configurations can be compared
// key by key.
std::string Written(const TMainConfig& config) {
    TIniFile ini;
    config.WriteTo(ini);
    return ini.SaveToText();
}

// Reads a settings text as Load would, collecting the messages.
std::vector<std::string> ReadText(TMainConfig& config, const std::string& text) {
    // Collects the messages instead of showing them. "Config.ini" is the file name that the
    // messages quote.
    std::vector<std::string> messages;
    config.OnMessage = [&](const std::string& m) { messages.push_back(m); };
    TIniFile ini;
    ini.LoadFromText(text);
    config.ReadFrom(ini, "Config.ini");
    return messages;
}

class MainConfig : public test::TempDirectoryTest {};

TEST_F(MainConfig, AFreshInstallationWritesEverySectionKeyAndDefault) {
    TMainConfig config;
    const std::string file = Path("Config/Config.ini");
    // With no file present, Load makes the Config directory and leaves every setting at its
    // default.
    config.Load(file);  // no file yet: the directory is made, everything is a default
    EXPECT_TRUE(fs::is_directory(Path("Config")));
    config.Save(file);
    EXPECT_EQ(ReadWholeFile(file), FreshConfig);
}

// Every setting moves away from its default, several to a range end such as 255, 65535, 0xFFFFFFFF
// or a grid size of 0.
TEST_F(MainConfig, EverySettingSurvivesASaveAndALoad) {
    TMainConfig config;
    config.Application().SetAutoLoad(true);
    config.Application().SetAutoSave(true);
    config.Application().SetSplitSubroutines(false);
    config.Application().SetCommunicationOffline(true);
    config.Application().SetAutoColor(false);
    config.Devices().SetSerialAddress(255);
    config.Devices().SetIpAddress("192.168.17.4");
    config.Protocol().SetCommunicationLayer(TProtocolSettings::Usb);
    config.Protocol().SerialSettings().SetComPort(7);
    config.Protocol().SerialSettings().SetBaudrate(9600);
    config.Protocol().UdpSettings().SetRemotePort(65535);
    config.Protocol().UdpSettings().SetLocalPort(6000);
    config.Protocol().UsbSettings().SetUsbPort(3);
    config.KestBuilder().SetGridActive(true);
    config.KestBuilder().SetSnapActive(false);
    config.KestBuilder().SetGridSize(0);
    config.KestBuilder().SetActiveProject("Line 2 filler");
    config.KestBuilder().SetSaveAtCompile(true);
    config.KestBuilder().SetNrOfBackupVersions(255);
    config.KestBuilder().SetLanguage("Deutsch");
    config.Update().SetLastUpdateFile("/home/u/fw 3.pkg");
    config.Update().SetArmActive(false);
    config.Update().SetChecksumActive(false);
    config.Update().SetFlashOffset(0xFFFFFFFF);
    config.Update().SetDevices({"KEST3600 0617", "Indicator 5150"});
    auto& e = config.ProjectExport();
    e.AddProgramData = e.AddHelpFiles = e.AddConfigFiles = e.AddVisualisation = false;
    e.AddReadmeFile = e.AddApplication = e.AddTemplateFiles = e.StartExplorer = false;
    e.LastExportMap = "Site B";

    const std::string file = Path("Config/Config.ini");
    config.Save(file);
    TMainConfig loaded;
    std::vector<std::string> messages;
    loaded.OnMessage = [&](const std::string& m) { messages.push_back(m); };
    loaded.Load(file);
    EXPECT_TRUE(messages.empty());
    // Everything read back writes the same text, so no key was lost between the two forms.
    EXPECT_EQ(Written(loaded), Written(config));
    // This proves the settings really differ from the defaults, so the equality above is not
    // trivially true.
    EXPECT_NE(Written(loaded), FreshConfig);
    EXPECT_TRUE(loaded.Application().AutoSave());
    EXPECT_FALSE(loaded.KestBuilder().SnapActive());
    EXPECT_FALSE(loaded.Application().AutoColor());
    EXPECT_EQ(loaded.Update().Devices(), config.Update().Devices());
    EXPECT_EQ(loaded.Update().FlashOffset(), 0xFFFFFFFFu);
}

// Section and key names match without regard to case. Spaces around keys and values are trimmed,
// quotes around a value are removed, and a non-zero flag such as 2 reads as 1. A "$" prefix marks
// hexadecimal, and a plain number is decimal.
TEST(MainConfigRead, ReadsFilesWrittenByHandAsWindowsWould) {
    using Get = std::function<int64_t(const TMainConfig&)>;
    struct Case {
        const char* Text;
        Get Value;
        int64_t Expected;
    };
    const Case cases[] = {
        {"[application]\nauto SAVE = 1\n", [](auto& c) { return c.Application().AutoSave(); }, 1},
        {"[Application]\nAuto Save=1\n", [](auto& c) { return c.Application().AutoSave(); }, 1},
        {"[APPLICATION]\n  Auto color  =  0  \n", [](auto& c) { return c.Application().AutoColor(); }, 0},
        {"[Application]\nAuto color =0\n", [](auto& c) { return c.Application().AutoColor(); }, 0},
        {"[Application]\nCommunication offline=2\n",
         [](auto& c) { return c.Application().CommunicationOffline(); }, 1},
        {"[kestbuilder]\nSNAP ACTIVE=0\n", [](auto& c) { return c.KestBuilder().SnapActive(); }, 0},
        {"[KestBuilder]\nSnap active=0\n", [](auto& c) { return c.KestBuilder().SnapActive(); }, 0},
        {"[KestBuilder]\ngrid size = 16\n", [](auto& c) { return c.KestBuilder().GridSize(); }, 16},
        {"[firmware-UPDATE]\n flash offset = $01000 \n", [](auto& c) { return c.Update().FlashOffset(); },
         4096},
        {"[Firmware-update]\nFlash offset=$4000\n", [](auto& c) { return c.Update().FlashOffset(); }, 0x4000},
        {"[Firmware-update]\nFlash offset=4096\n", [](auto& c) { return c.Update().FlashOffset(); }, 4096},
        {"[devices]\n serial address = 17 \n", [](auto& c) { return c.Devices().SerialAddress(); }, 17},
        {"[Protocol Common]\ncommunication LAYER=1\n",
         [](auto& c) { return c.Protocol().CommunicationLayer(); }, 1},
        {"[udp communication]\nREMOTE PORT=7000\n",
         [](auto& c) { return c.Protocol().UdpSettings().RemotePort(); }, 7000},
        {"[Serial communication]\nbaudrate=\"9600\"\n",
         [](auto& c) { return c.Protocol().SerialSettings().Baudrate(); }, 9600},
    };
    for (const Case& c : cases) {
        TMainConfig config;
        EXPECT_TRUE(ReadText(config, c.Text).empty());
        EXPECT_EQ(c.Value(config), c.Expected) << c.Text;
    }
    TMainConfig config;
    // String values lose their surrounding spaces too.
    ReadText(config, "[devices]\nip address =  192.168.1.20 \n[KESTBUILDER]\nLanguage= Nederlands \n");
    EXPECT_EQ(config.Devices().IpAddress(), "192.168.1.20");
    EXPECT_EQ(config.KestBuilder().Language(), "Nederlands");
}

// Each value outside its range, or not a number at all, falls back to that key's default while the
// edge values are kept. For example, a serial address of 256 becomes 0 while 255 stays.
// "$100000000" is 2^32, one past the largest flash offset. Empty text also counts as unparsable.
TEST(MainConfigRead, ValuesOutOfRangeOrUnparsableFallBackToTheirDefaults) {
    using Get = std::function<int64_t(const TMainConfig&)>;
    const Get serialAddress = [](auto& c) { return c.Devices().SerialAddress(); };
    const Get gridSize = [](auto& c) { return c.KestBuilder().GridSize(); };
    const Get backups = [](auto& c) { return c.KestBuilder().NrOfBackupVersions(); };
    const Get layer = [](auto& c) { return c.Protocol().CommunicationLayer(); };
    const Get comPort = [](auto& c) { return c.Protocol().SerialSettings().ComPort(); };
    const Get baud = [](auto& c) { return c.Protocol().SerialSettings().Baudrate(); };
    const Get remote = [](auto& c) { return c.Protocol().UdpSettings().RemotePort(); };
    const Get local = [](auto& c) { return c.Protocol().UdpSettings().LocalPort(); };
    const Get usb = [](auto& c) { return c.Protocol().UsbSettings().UsbPort(); };
    const Get flash = [](auto& c) { return c.Update().FlashOffset(); };
    const Get offline = [](auto& c) { return c.Application().CommunicationOffline(); };
    struct Case {
        const char* Text;
        Get Value;
        int64_t Expected;
    };
    const Case cases[] = {
        {"[Devices]\nSerial Address=256\n", serialAddress, 0},
        {"[Devices]\nSerial Address=-1\n", serialAddress, 0},
        {"[Devices]\nSerial Address=12x\n", serialAddress, 0},
        {"[Devices]\nSerial Address=255\n", serialAddress, 255},
        {"[KestBuilder]\nGrid Size=300\n", gridSize, 8},
        {"[KestBuilder]\nGrid Size=\n", gridSize, 8},
        {"[KestBuilder]\nNr of backup versions=-1\n", backups, 6},
        {"[KestBuilder]\nNr of backup versions=256\n", backups, 6},
        {"[KestBuilder]\nNr of backup versions=0\n", backups, 0},
        {"[Protocol common]\nCommunication layer=3\n", layer, 0},
        {"[Protocol common]\nCommunication layer=-1\n", layer, 0},
        {"[Protocol common]\nCommunication layer=2\n", layer, 2},
        {"[Serial Communication]\nCom port=65536\n", comPort, 0},
        {"[Serial Communication]\nCom port=256\n", comPort, 0},
        {"[Serial Communication]\nCom port=255\n", comPort, 255},
        {"[Serial Communication]\nBaudrate=0\n", baud, 57600},
        {"[Serial Communication]\nBaudrate=-9600\n", baud, 57600},
        {"[Serial Communication]\nBaudrate=4294967296\n", baud, 57600},
        {"[UDP Communication]\nRemote port=70000\n", remote, 6768},
        {"[UDP Communication]\nRemote port=abc\n", remote, 6768},
        {"[UDP Communication]\nRemote port=65535\n", remote, 65535},
        {"[UDP Communication]\nLocal port=-1\n", local, 0},
        {"[USB Communication]\nUSB port=99999\n", usb, 0},
        {"[USB Communication]\nUSB port=257\n", usb, 0},
        {"[Firmware-update]\nFlash offset=$100000000\n", flash, 4096},
        {"[Firmware-update]\nFlash offset=-1\n", flash, 4096},
        {"[Firmware-update]\nFlash offset=xyz\n", flash, 4096},
        {"[Application]\nCommunication offline=yes\n", offline, 0},
    };
    for (const Case& c : cases) {
        TMainConfig config;
        ReadText(config, c.Text);
        EXPECT_EQ(c.Value(config), c.Expected) << c.Text;
    }
}

// Never another address in its place (that would reach another controller, and be saved
// over what the user wrote): the text is kept, said once naming the key, and the other
// settings are read as usual.
TEST(MainConfigRead, AnIpAddressThatIsNoneIsKeptForMendingAndSaid) {
    // Each IP address is malformed in its own way: too few or too many parts, a part above 255, a
    // negative part, trailing text, or nothing at all.
    for (const std::string ip : {"10.1.2", "300.1.2.3", "abc", "", "10.1.2.1.5", "1.2.3.4 x", "1.2.3.-4"}) {
        TMainConfig config;
        const auto messages =
            ReadText(config, "[Devices]\nIP Address=" + ip +
                                 "\nSerial Address=3\n[UDP Communication]\nRemote port=7000\n");
        // The text is kept exactly as written, and the keys that follow it are still read.
        EXPECT_EQ(config.Devices().IpAddress(), ip);
        EXPECT_EQ(config.Devices().SerialAddress(), 3) << ip;
        EXPECT_EQ(config.Protocol().UdpSettings().RemotePort(), 7000) << ip;
        ASSERT_EQ(messages.size(), 1u) << ip;
        // The message names the file, the section, the key and the quoted text, then gives a
        // reason.
        EXPECT_EQ(messages[0].find("Config file Config.ini, [Devices] IP Address: \"" + ip +
                                   "\" is not an IPv4 address ("),
                  0u)
            << messages[0];
        EXPECT_NE(Written(config).find("\nIP Address=" + ip + "\n"), std::string::npos) << ip;
        config.Protocol().SetCommunicationLayer(TProtocolSettings::Udp);
        // With the UDP layer, a malformed address yields device address 0, never some other
        // address.
        EXPECT_EQ(config.DeviceAddress(), 0) << ip;
    }
}

// A count of N needs entries Device 1 to N. A gap empties the list and names the first missing
// number, while entries past N are ignored. A negative count gives an empty list with no message.
// A huge count stops at the first missing entry. Starting from "stale" shows the list is replaced,
// not merged.
TEST(MainConfigRead, AMissingDeviceEntryEmptiesTheListWithTheMessage) {
    struct Case {
        const char* Text;
        std::vector<std::string> Devices;
        std::vector<std::string> Messages;
    };
    const Case cases[] = {
        {"[Firmware-update]\nDevice Count=2\nDevice 2=B\nDEVICE 1 = A \n", {"A", "B"}, {}},
        {"[Firmware-update]\nDevice Count=3\nDevice 1=A\nDevice 3=C\n",
         {},
         {"Error reading device config, device 2 not found"}},
        {"[Firmware-update]\nDevice Count=1\n", {}, {"Error reading device config, device 1 not found"}},
        // Fewer named in the count than present: the count rules.
        {"[Firmware-update]\nDevice Count=1\nDevice 1=A\nDevice 2=B\n", {"A"}, {}},
        {"[Firmware-update]\nDevice Count=-4\nDevice 1=A\n", {}, {}},
        {"[Firmware-update]\nDevice Count=2000000000\nDevice 1=A\n",
         {},
         {"Error reading device config, device 2 not found"}},
    };
    for (const Case& c : cases) {
        TMainConfig config;
        config.Update().SetDevices({"stale"});
        EXPECT_EQ(ReadText(config, c.Text), c.Messages) << c.Text;
        EXPECT_EQ(config.Update().Devices(), c.Devices) << c.Text;
    }
    TMainConfig config;
    config.Update().SetDevices({"A", "B"});
    // The count comes before the numbered entries, and the section ends with a blank line.
    EXPECT_NE(Written(config).find("Device Count=2\nDevice 1=A\nDevice 2=B\n\n[Devices]"), std::string::npos);
}

TEST(MainConfigRead, FlashOffsetIsReadAsHexadecimalAndWrittenWithEightDigits) {
    TMainConfig config;
    ReadText(config, "[Firmware-update]\nFlash offset=$01000\n");
    EXPECT_EQ(config.Update().FlashOffset(), 4096u);
    // The offset is written with "$" and eight upper-case hex digits, so 4096 becomes $00001000.
    EXPECT_NE(Written(config).find("\nFlash offset=$00001000\n"), std::string::npos);
    config.Update().SetFlashOffset(0xABCDEF);
    EXPECT_NE(Written(config).find("\nFlash offset=$00ABCDEF\n"), std::string::npos);
}

TEST(MainConfigRead, TheDeviceAddressFollowsTheLayer) {
    TMainConfig config;
    config.Devices().SetSerialAddress(17);
    config.Devices().SetIpAddress("192.168.1.2");
    const std::pair<int, int32_t> cases[] = {{TProtocolSettings::Serial, 17},
                                             {TProtocolSettings::Udp, static_cast<int32_t>(0xC0A80102u)},
                                             {TProtocolSettings::Usb, 0}};
    for (const auto& [layer, address] : cases) {
        config.Protocol().SetCommunicationLayer(layer);
        EXPECT_EQ(config.DeviceAddress(), address) << layer;
    }
}

// Loading a missing file resets everything to defaults, discarding the UDP layer and language set
// just before.
TEST_F(MainConfig, AMissingFileReadsAsDefaultsAndOnlyIniFilesAreReadOrWritten) {
    TMainConfig config;
    std::vector<std::string> messages;
    config.OnMessage = [&](const std::string& m) { messages.push_back(m); };
    config.Protocol().SetCommunicationLayer(TProtocolSettings::Udp);
    config.KestBuilder().SetLanguage("Deutsch");
    config.Load(Path("Config/Config.ini"));
    EXPECT_EQ(Written(config), FreshConfig);
    EXPECT_TRUE(messages.empty());

    // Another extension is neither read nor written.
    WriteText("Config/Config.txt", "[Protocol common]\nCommunication layer=1\n");
    // A file without the .ini extension is neither read nor written. The extension is matched
    // without regard to case, so UPPER.INI is read.
    config.Load(Path("Config/Config.txt"));
    EXPECT_EQ(config.Protocol().CommunicationLayer(), 0);
    config.Save(Path("Config/Other.cfg"));
    EXPECT_FALSE(fs::exists(Path("Config/Other.cfg")));
    WriteText("Config/UPPER.INI", "[Protocol common]\nCommunication layer=1\n");
    config.Load(Path("Config/UPPER.INI"));
    EXPECT_EQ(config.Protocol().CommunicationLayer(), 1);
}

// A file named Config blocks the directory. Both Load and Save then throw TConfigError with the
// same text.
TEST_F(MainConfig, AConfigDirectoryThatCannotBeMadeIsAnError) {
    WriteText("Config", "a file where the directory should be");
    TMainConfig config;
    for (const std::function<void()>& use :
         {std::function<void()>([&] { config.Load(Path("Config/Config.ini")); }),
          std::function<void()>([&] { config.Save(Path("Config/Config.ini")); })}) {
        try {
            use();
            ADD_FAILURE() << "no error";
        } catch (const TConfigError& e) {
            EXPECT_EQ(std::string(e.what()), "Could not create config directory " + Path("Config"));
        }
    }
}

// Comments, unknown sections and unknown keys stay where they were. Only the program's own keys
// change, and missing ones such as "Communication layer" are added.
TEST_F(MainConfig, ASaveKeepsWhatTheProgramDoesNotOwn) {
    WriteText("Config/Config.ini",
              "; written by hand\n"
              "[Site]\n"
              "Line=3\n"
              "\n"
              "[Devices]\n"
              "; the filler's address\n"
              "Serial Address=7\n"
              "Cabinet=B2\n"
              "\n"
              "[Firmware-update]\n"
              "Device Count=3\n"
              "Device 1=a\n"
              "Device 2=b\n"
              "Device 3=c\n");
    TMainConfig config;
    config.Load(Path("Config/Config.ini"));
    EXPECT_EQ(config.Devices().SerialAddress(), 7);
    config.Devices().SetSerialAddress(9);
    config.Update().SetDevices({"a"});
    config.Save(Path("Config/Config.ini"));

    const std::string text = ReadWholeFile(Path("Config/Config.ini"));
    EXPECT_EQ(text.find("; written by hand\n[Site]\nLine=3\n"), 0u) << text;
    EXPECT_NE(text.find("[Devices]\n; the filler's address\nSerial Address=9\nCabinet=B2\n"),
              std::string::npos)
        << text;
    // The shortened device list leaves none of the earlier entries behind.
    EXPECT_EQ(text.find("Device 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("Device 3"), std::string::npos) << text;
    TIniFile back;
    back.LoadFromText(text);
    EXPECT_EQ(back.ReadString("Firmware-update", "Device 1", ""), "a");
    EXPECT_EQ(back.ReadString("Protocol common", "Communication layer", ""), "0");
}

// A failed Load reports one message, and after it Save throws instead of writing defaults over the
// user's file.
TEST_F(MainConfig, AFileThatCannotBeReadIsNeverSavedOver) {
    // A folder by the file's name cannot be read, even by the superuser; its content
    // stands for the user's settings.
    const std::string file = Path("Config/Config.ini");
    fs::create_directories(file + "/inside");
    TMainConfig config;
    std::vector<std::string> messages;
    config.OnMessage = [&](const std::string& m) { messages.push_back(m); };
    config.Load(file);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Error reading config file " + file, 0), 0u);
    EXPECT_THROW(config.Save(file), TConfigError);
    EXPECT_TRUE(fs::is_directory(file + "/inside"));

    // Loaded unreadable, then readable again: the defaults held still do not replace it.
    fs::remove_all(file);
    WriteText("Config/Config.ini", "[Devices]\nSerial Address=7\n");
    // Even after the file becomes readable again, Save keeps refusing until a Load succeeds.
    EXPECT_THROW(config.Save(file), TConfigError);
    EXPECT_EQ(ReadWholeFile(file), "[Devices]\nSerial Address=7\n");
    // A file read whole is saved again.
    config.Load(file);
    config.Save(file);
    EXPECT_NE(ReadWholeFile(file).find("Serial Address=7"), std::string::npos);
}

// Save throws and leaves the directory at the file's path untouched.
TEST_F(MainConfig, ASaveThatCannotWriteTheFileThrows) {
    TMainConfig config;
    // A directory where the file should be cannot be replaced by it.
    const std::string blocked = Path("Config/Config.ini");
    fs::create_directories(blocked + "/inside");
    EXPECT_THROW(config.Save(blocked), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(blocked + "/inside"));
}

}  // namespace
}  // namespace ryvorn
