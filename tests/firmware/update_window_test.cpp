// SPDX-License-Identifier: MIT
// The update window's core without widgets: parameter and search lines, family names and
// state texts, the output queue, the run's preparation and its rows, enabling, settings.
#include "firmware/update_window.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/main_thread_invoker.h"
#include "link/link_settings.h"
#include "sim/sim_controller.h"
#include "sim/sim_flash_loader.h"
#include "tests/device/scripted_protocol.h"
#include "tests/firmware/package_fixtures.h"
#include "tests/program/file_fixtures.h"

namespace ryvorn::testing {
namespace {

using namespace std::chrono_literals;
using K = TUpdateParameterKind;

TFlashTimings FastTimings() {
    TFlashTimings t;
    // The three overall limits get 300 ms and every retry, poll and pause step 1 ms, so a scripted
    // run finishes quickly and a lost reply fails within a fraction of a second instead of
    // stalling the test.
    t.LinkWait = t.BootTotal = t.TargetTotal = 300ms;
    t.LinkRetry = t.BootRetryPause = t.AfterImage = t.TargetFirstWait = t.TargetPoll = t.BlockPause =
        t.RoutingPause = 1ms;
    return t;
}

// Keeps only each line's text, dropping level and ReplacesLast, so a whole log can be compared as
// one vector of strings.
std::vector<std::string> Texts(const std::vector<TUpdateLogLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.Text);
    return out;
}

// Keys match in any case and surrounding blanks are trimmed, while blanks inside a file name are
// kept. OFF takes decimal (16384 gives 0x4000) or hexadecimal after a $ (200000 gives 0x200000).
// 4294967296 is one past the largest 32-bit value and is refused, as are PROC outside its range,
// combined flags such as +UE and a key with no value.
TEST(UpdateParameters, EachKindAndTheIllegalOnes) {
    const struct {
        const char* Line;
        K Kind;
        const char* Text;
        std::uint32_t Number;
    } cases[] = {
        {"FILE=/tmp/x.img", K::File, "/tmp/x.img", 0},
        {"  file= /tmp/x y.img ", K::File, "/tmp/x y.img", 0},
        {"ADDR=3", K::Address, "3", 0},
        {"addr=192.168.0.7", K::Address, "192.168.0.7", 0},
        {"OFF=16384", K::Offset, "", 0x4000},
        {"off=$200000", K::Offset, "", 0x200000},
        {"PROC=1", K::Processor, "", 1},
        {"+U", K::AutoStart, "", 0},
        {" +e ", K::CloseWhenDone, "", 0},
        {"+C", K::ChecksumOn, "", 0},
        {"-c", K::ChecksumOff, "", 0},
        {"+R", K::StartTargetOn, "", 0},
        {"-R", K::StartTargetOff, "", 0},
        {"XYZ", K::Illegal, "", 0},
        {"FILE=", K::Illegal, "", 0},
        {"ADDR= ", K::Illegal, "", 0},
        {"OFF=12ab", K::Illegal, "", 0},
        {"OFF=$", K::Illegal, "", 0},
        {"OFF=4294967296", K::Illegal, "", 0},
        {"PROC=3", K::Illegal, "", 0},
        {"PROC=-1", K::Illegal, "", 0},
        {"+UE", K::Illegal, "", 0},
        {"", K::Illegal, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        const TUpdateParameter p = ParseUpdateParameter(c.Line);
        EXPECT_EQ(p.Kind, c.Kind);
        // For a refused line only its kind is checked; its text and number are not compared.
        if (c.Kind == K::Illegal) continue;
        EXPECT_EQ(p.Text, c.Text);
        EXPECT_EQ(p.Number, c.Number);
    }
}

// The address is the first word, with leading blanks before right-aligned station numbers; the I:
// and V: fields are taken in either order, a trailing word like Swad is ignored, and a bare
// address leaves both fields empty.
TEST(UpdateParameters, SearchLinesAreSplitAtBlanksWithRightAlignedStations) {
    const struct {
        const char* Line;
        const char* Address;
        const char* Id;
        const char* Version;
    } cases[] = {
        {"  5 I:0617 V:0102 Swad", "5", "0617", "0102"},
        {"192.168.1.20 I:0610 V:0205", "192.168.1.20", "0610", "0205"},
        {"12 V:0001 I:0618", "12", "0618", "0001"},
        {"7", "7", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        const auto d = ParseSearchLine(c.Line);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Address, c.Address);
        EXPECT_EQ(d->IdCode, c.Id);
        EXPECT_EQ(d->Version, c.Version);
    }
    // A line of blanks alone yields no device at all.
    EXPECT_FALSE(ParseSearchLine("   "));
}

// The caption is always "address - family". 0615 and 0616 share one family, an unlisted numeric id
// such as 0620 shows the id itself, and a non-numeric or empty id leaves the family blank.
TEST(UpdateDevices, FamilyCaptionsAndStateTexts) {
    const std::pair<const char*, const char*> families[] = {
        {"0503", "ZEB"},      {"0610", "TALVRIX"}, {"0611", "QUEND"},
        {"0612", "BRENWICK"}, {"0615", "KEST"},    {"0616", "KEST"},
        {"0617", "KEST3600"}, {"0618", "KEST II"}, {"0619", "KEST 4 CHANNEL"},
        {"0620", "0620"},     {"xyz", ""},         {"", ""},
    };
    for (const auto& [id, family] : families) {
        TUpdateDevice d;
        d.Address = "3";
        d.IdCode = id;
        EXPECT_EQ(d.Caption(), std::string("3 - ") + family) << id;
    }
    EXPECT_EQ(UpdateStateText(udsIdle), "Idle");
    EXPECT_EQ(UpdateStateText(udsWaiting), "Waiting");
    // 450 of 1000 gives 45; a total of zero gives 0 rather than dividing by zero.
    EXPECT_EQ(UpdateStateText(udsUpdating, 1, 3, UpdatePercent(450, 1000)), "Updating image 1/3 [45%]");
    EXPECT_EQ(UpdateStateText(udsUpdating, 2, 2, UpdatePercent(0, 0)), "Updating image 2/2 [0%]");
    EXPECT_EQ(UpdateStateText(udsUpdated), "Updated");
    EXPECT_EQ(UpdateStateText(udsError), "Error while updating");
}

// A status line that directly follows another status line replaces it, so a run of progress
// messages occupies one line; any other level breaks the chain.
TEST(UpdateLog, StatusLinesReplaceEachOtherAndErrorsAreRed) {
    TUpdateLog log;
    log.Add(ulInfo, "a");
    log.Add(ulStatus, "s1");
    log.Add(ulStatus, "s2");
    const auto first = log.Drain();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_FALSE(first[1].ReplacesLast);
    EXPECT_TRUE(first[2].ReplacesLast);
    // The rule holds across drains too.
    log.Add(ulStatus, "s3");
    log.Add(ulError, "e");
    log.Add(ulStatus, "s4");
    const auto second = log.Drain();
    // s3 follows s2, which was already drained, so it still replaces s2; the stored lines end up
    // as a, s3, e, s4.
    EXPECT_TRUE(second[0].ReplacesLast);
    EXPECT_FALSE(second[1].ReplacesLast);
    EXPECT_FALSE(second[2].ReplacesLast);
    EXPECT_EQ(Texts(log.Lines()), (std::vector<std::string>{"a", "s3", "e", "s4"}));
    EXPECT_EQ(UpdateLogColour(ulInfo), (TUpdateColour{0, 255, 255}));
    EXPECT_EQ(UpdateLogColour(ulStatus), (TUpdateColour{0, 255, 255}));
    EXPECT_EQ(UpdateLogColour(ulError), (TUpdateColour{255, 0, 0}));
}

TEST(UpdateLog, StatusLinesNameAControllerByItsDecimalOrDottedAddress) {
    // Serial stations are numbers; a UDP controller's address is its IPv4 address.
    const struct {
        std::int32_t Address;
        const char* Text;
    } cases[] = {{0, "0"},
                 {5, "5"},
                 {255, "255"},
                 {256, "0.0.1.0"},
                 {0x7F000002, "127.0.0.2"},
                 {static_cast<std::int32_t>(0xC0A80114), "192.168.1.20"}};
    for (const auto& c : cases) EXPECT_EQ(LinkAddressText(c.Address), c.Text) << c.Address;
}

// The window's core on a scripted line of in-process controllers.
struct WindowRig {
    // Each station gets its own simulated controller. The hooks record errors and closes instead
    // of showing them, and the fixed clock text makes the log's finish line predictable. The body
    // runs after every member is built, so Protocol, Invoker, Errors and Closes already exist when
    // the core and the lambdas refer to them.
    explicit WindowRig(std::vector<std::int32_t> stations, std::string address = "") {
        for (auto a : stations) Controllers[a] = std::make_unique<sim::SimController>();
        TUpdateWindowHooks hooks;
        hooks.ShowError = [this](const std::string& m) { Errors.push_back(m); };
        hooks.Close = [this] { ++Closes; };
        hooks.NowText = [] { return std::string("09-12-2026 13:45:30"); };
        hooks.TempFolder = Dir.Path().string();
        Core = std::make_unique<TUpdateWindowCore>(&Protocol, address, Invoker, hooks, FastTimings());
    }
    // The 100 ms timer until the run has ended.
    void TickUntilIdle() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        do {
            Core->Tick();
            Invoker.WaitServing([this] { return !Core->Running(); }, std::chrono::steady_clock::now() + 10ms);
        } while (Core->Running() && std::chrono::steady_clock::now() < deadline);
        ASSERT_FALSE(Core->Running());
        Core->Tick();
    }
    std::vector<std::string> States() const {
        std::vector<std::string> out;
        // One state text per row, in list order.
        for (int r = 0; r < Core->Devices().Count(); ++r) out.push_back(Core->Devices().At(r).StateText);
        return out;
    }

    TempFolder Dir{"update-window"};
    std::map<std::int32_t, std::unique_ptr<sim::SimController>> Controllers;
    // Routes each request to the controller at its address; an address with no controller gets no
    // reply, as an absent station would.
    ScriptedProtocol Protocol{[this](std::int32_t address, const Bytes& r) -> std::optional<Bytes> {
        const auto found = Controllers.find(address);
        if (found == Controllers.end()) return std::nullopt;
        return found->second->Handle(r);
    }};
    TQueueInvoker Invoker;
    // Declared after Protocol and Invoker, so it is destroyed before the objects it points to.
    std::unique_ptr<TUpdateWindowCore> Core;
    std::vector<std::string> Errors;
    int Closes = 0;
};

TEST(UpdateWindow, ParametersApplyInOrderAndARefusedFileStartsNothing) {
    WindowRig rig({3});
    WriteBytes(rig.Dir.Path() / "x.img", std::string(300, 'x'));
    const std::string file = rig.Dir.Prefix() + "x.img";
    TUpdateWindowCore& core = *rig.Core;
    core.ApplyParameters(
        {"FILE=" + file, "ADDR=3", "OFF=16384", "PROC=1", "+U", "-C", "+E", "XYZ", "ADDR=1.2"});
    EXPECT_EQ(core.CurrentFile(), file);
    EXPECT_EQ(core.Devices().Addresses(), std::vector<std::string>{"3"});
    EXPECT_EQ(core.FlashOffset(), 0x4000u);
    // PROC=1 selects the ARM7 processor.
    EXPECT_EQ(core.Processor(), prArm7);
    // The lines not taken cancel the unattended run: it would go ahead on the last
    // session's address or offset.
    EXPECT_FALSE(core.AutoStart());
    EXPECT_TRUE(core.CloseWhenDone());
    EXPECT_FALSE(core.Checksum());
    core.Log().Drain();
    EXPECT_EQ(Texts(core.Log().Lines()),
              (std::vector<std::string>{"Unlegal parameter [XYZ]", "Unlegal parameter [ADDR=1.2]"}));

    // A file that is not taken clears the current one and cancels +U, before or after it.
    for (const auto& order : {std::vector<std::string>{"+U", "FILE=/nonexistent.img"},
                              std::vector<std::string>{"FILE=/nonexistent.img", "+U"}}) {
        WindowRig other({3});
        other.Core->SetCurrentFile(file);
        other.Core->ApplyParameters(order);
        EXPECT_EQ(other.Core->CurrentFile(), "");
        EXPECT_FALSE(other.Core->AutoStart());
        other.Core->Log().Drain();
        EXPECT_EQ(Texts(other.Core->Log().Lines()),
                  std::vector<std::string>{"Unlegal parameter [FILE=/nonexistent.img]"});
    }
}

TEST(UpdateWindow, AMistypedOffsetCancelsTheUnattendedRun) {
    WindowRig rig({3});
    // The offset contains letter O in place of zeros, so it is refused and +U is cancelled with
    // it.
    rig.Core->ApplyParameters({"ADDR=3", "OFF=$2OOOOO", "PROC=1", "+U", "+E"});
    EXPECT_FALSE(rig.Core->AutoStart());
}

TEST(UpdateWindow, ARunRefusesAddressesTheLinkCannotReachAndAListWithoutAnyDevice) {
    // The scripted line stands for a serial link: a station is a number below 256.
    WindowRig rig({3});
    WriteBytes(rig.Dir.Path() / "x.img", std::string(64, 'x'));
    rig.Core->SetCurrentFile(rig.Dir.Prefix() + "x.img");
    rig.Core->Devices().Clear();
    TUpdateDevice dotted;
    dotted.Address = "192.168.1.20";
    rig.Core->Devices().Add(dotted);
    // A dotted address cannot be reached over a station-numbered link, so the run is refused with
    // a message naming the address.
    EXPECT_FALSE(rig.Core->StartRun());
    EXPECT_EQ(rig.Errors.back(), "Invalid device address [192.168.1.20]");

    rig.Core->Devices().Clear();  // and no address the window was opened for
    EXPECT_FALSE(rig.Core->StartRun());
    EXPECT_EQ(rig.Errors.back(), "There is no device to update: add one or search for devices.");
}

TEST(UpdateWindow, UnattendedSingleImageIsWrittenAtItsOffsetAndTheWindowCloses) {
    WindowRig rig({3});
    // 300 bytes of 0x5A make the written range easy to find in the simulated flash.
    WriteBytes(rig.Dir.Path() / "x.img", std::string(300, '\x5A'));
    const std::string file = rig.Dir.Prefix() + "x.img";
    rig.Core->ApplyParameters({"FILE=" + file, "ADDR=3", "OFF=16384", "PROC=1", "+U", "-C", "+E"});
    rig.TickUntilIdle();
    EXPECT_EQ(rig.Closes, 1);
    EXPECT_EQ(rig.States(), std::vector<std::string>{"Updated"});
    const auto& flash = rig.Controllers[3]->FlashLoader().Flash;
    // The image must appear exactly at 0x4000, the offset from OFF=16384.
    EXPECT_EQ(std::string(flash.begin() + 0x4000, flash.begin() + 0x4000 + 300), std::string(300, '\x5A'));
    rig.Core->Log().Drain();
    const auto lines = Texts(rig.Core->Log().Lines());
    // Seven lines at minimum: four header lines, the merged status line, the summary, the
    // separator, the finish line and one line after it.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{" Image    : " + file, " Offset   : $00004000", " Processor: ARM7",
                                        " Checksum : No"}));
    // The separator of 68 dashes is third from the end, just before the finish line with the fixed
    // clock text.
    EXPECT_EQ(lines[lines.size() - 3], std::string(68, '-'));
    EXPECT_EQ(lines[lines.size() - 2], "Update task finished at : 09-12-2026 13:45:30");
    // Consecutive status lines shared one line; the last of them is the target's start,
    // followed by what was done: the boot loaders have no read command.
    EXPECT_EQ(lines[lines.size() - 5], "Device 3, status: Target is started");
    EXPECT_EQ(lines[lines.size() - 4], "Device 3: 1 image(s) written; not verified by read-back");
}

TEST(UpdateWindow, RowsFollowTheCheckedDevicesAndAFailureEndsOnlyItsRow) {
    WindowRig rig({1, 2, 3});
    WriteBytes(rig.Dir.Path() / "x.img", std::string(300, 'x'));
    rig.Core->SetCurrentFile(rig.Dir.Prefix() + "x.img");
    rig.Core->SetChecksum(false);
    // The three search lines create three rows in order. Unchecking row 1 skips station 2, and
    // NoFlash makes station 3 fail.
    rig.Core->SetSearchResult({"  1 I:0617 V:0102 Swad", "  2 I:0617 V:0102", "  3 I:0617 V:0102"});
    rig.Core->Devices().At(1).Checked = false;
    rig.Controllers[3]->FlashLoader().NoFlash = true;
    EXPECT_TRUE(rig.Core->Enabling().Update);
    ASSERT_TRUE(rig.Core->StartRun());
    // While a run is going, all four controls are disabled.
    EXPECT_EQ(rig.Core->Enabling(), (TUpdateEnabling{false, false, false, false}));
    rig.TickUntilIdle();
    // The failure on station 3 marks only its row; station 1 is still updated, and the unchecked
    // row stays Idle.
    EXPECT_EQ(rig.States(), (std::vector<std::string>{"Updated", "Idle", "Error while updating"}));
    // No erase on station 2 shows that an unchecked row is never contacted.
    EXPECT_EQ(rig.Controllers[2]->FlashLoader().Erases, 0u);
    EXPECT_EQ(rig.Closes, 0);  // not started automatically
    rig.Core->Log().Drain();
    const auto lines = rig.Core->Log().Lines();
    const auto error = std::find_if(lines.begin(), lines.end(), [](const TUpdateLogLine& l) {
        return l.Text == "Device 3, status: No Flash support";
    });
    ASSERT_NE(error, lines.end());
    EXPECT_EQ(error->Level, ulError);

    // With no row checked, Update is disabled.
    for (int r = 0; r < 3; ++r) rig.Core->Devices().At(r).Checked = false;
    EXPECT_FALSE(rig.Core->Enabling().Update);
}

TEST(UpdateWindow, PackagePreparationLogsEachImageAndUnknownVersionsAreRefused) {
    WindowRig rig({5}, "5");
    // A package holds an information file naming two images, each with its own processor, offset
    // and checksum setting, followed by the image files themselves.
    WriteBytes(rig.Dir.Path() / "p.QIP",
               PackageEntry("pkg.QII",
                            "[GENERAL]\nVersion=1\nNr of images=2\nHardware Filter=0617;0618\n"
                            "[FILE_1]\nImage file=a.bin\nProcessor=ARM7\nOffset=$4000\nChecksum=0\n"
                            "[FILE_2]\nImage file=b.bin\nProcessor=H8\nOffset=$8000\nChecksum=1\n"
                            "GateWay Port=0\nHardware Filter =0617\n") +
                   PackageEntry("a.bin", std::string(200, 'a')) +
                   PackageEntry("b.bin", std::string(100, 'b')));
    WriteBytes(rig.Dir.Path() / "v2.QIP", PackageEntry("pkg.QII", "[GENERAL]\nVersion=2\nNr of images=0\n"));
    ASSERT_TRUE(rig.Core->SetCurrentFile(rig.Dir.Prefix() + "p.QIP"));
    // Choosing the package reads only its information; nothing is unpacked into the temp folder
    // yet.
    EXPECT_FALSE(std::filesystem::exists(rig.Dir.Path() / "Zimra OxUpdate"))
        << "its information only is read";
    // The filter 0617;0618 is read as hexadecimal ids.
    EXPECT_EQ(rig.Core->AllowedIds(), (std::vector<std::uint32_t>{0x617, 0x618}));
    EXPECT_TRUE(rig.Core->AllowsId(0x618));
    EXPECT_FALSE(rig.Core->AllowsId(0x610));
    ASSERT_TRUE(rig.Core->StartRun());
    // The package is opened on a thread of its own; the timer shows how far it got.
    EXPECT_TRUE(rig.Core->Running());
    // rfind with position 0 tests for a prefix: the status must start with this text.
    EXPECT_EQ(rig.Core->StatusText().rfind("Unpacking package ", 0), 0u);
    EXPECT_FALSE(rig.Core->Enabling().Open);
    rig.TickUntilIdle();
    EXPECT_TRUE(rig.Core->RunStarted());
    EXPECT_FALSE(rig.Core->HoldsManager());
    rig.Core->Log().Drain();
    const auto lines = Texts(rig.Core->Log().Lines());
    EXPECT_EQ(rig.States(), std::vector<std::string>{"Updated"}) << ::testing::PrintToString(lines);
    const std::vector<std::string> expected{
        "Image Nr : 1",     "Image    : a.bin", "Processor: ARM7",      "Offset   : $00004000",
        "GateWay  : 0",     "Checksum : No",    "Hardware : ",          "Image Nr : 2",
        "Image    : b.bin", "Processor: H8",    "Offset   : $00008000", "GateWay  : 0",
        "Checksum : Yes",   "Hardware : 0617"};
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_EQ(lines[0], "Unpacking " + rig.Dir.Prefix() + "p.QIP");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 15), expected);

    // A format version above 1 is refused, and the current file is cleared.
    EXPECT_FALSE(rig.Core->SetCurrentFile(rig.Dir.Prefix() + "v2.QIP"));
    EXPECT_EQ(rig.Core->CurrentFile(), "");
    EXPECT_EQ(rig.Errors.back(), "Firmware package " + rig.Dir.Prefix() +
                                     "v2.QIP has format version 2; only versions up to 1 are supported");
}

TEST(UpdateWindow, SettingsRoundTripAndTheCreationAddressReplacesTheList) {
    WindowRig rig({});
    WriteBytes(rig.Dir.Path() / "x.img", "x");
    // The fields are file, ARM flag, checksum flag, offset and device list.
    TUpdateWindowSettings s{rig.Dir.Prefix() + "x.img", false, false, 0x1000, {"1", "7"}};
    rig.Core->Restore(s);
    EXPECT_EQ(rig.Core->FlashOffset(), 0x1000u);  // the restored offset wins over 0x4000
    // The caption shows the offset as six hexadecimal digits after a $.
    EXPECT_EQ(rig.Core->OffsetCaption(), "Offset $001000");
    const TUpdateWindowSettings back = rig.Core->Save();
    EXPECT_EQ(back.LastUpdateFile, s.LastUpdateFile);
    EXPECT_EQ(back.ArmActive, false);
    EXPECT_EQ(back.ChecksumActive, false);
    EXPECT_EQ(back.FlashOffset, 0x1000u);
    EXPECT_EQ(back.Devices, s.Devices);
    EXPECT_FALSE(rig.Core->SetOffsetText("zz"));
    // Offset text is read as hexadecimal, so "20000" gives 0x20000, and text that is not
    // hexadecimal, such as "zz", is refused.
    EXPECT_TRUE(rig.Core->SetOffsetText("20000"));
    EXPECT_EQ(rig.Core->FlashOffset(), 0x20000u);

    // An address given at creation replaces the restored list with a single checked row for that
    // address.
    WindowRig opened({}, "127.0.0.3");
    opened.Core->Restore(s);
    EXPECT_EQ(opened.Core->Devices().Addresses(), std::vector<std::string>{"127.0.0.3"});
    EXPECT_TRUE(opened.Core->Devices().At(0).Checked);
}

TEST(UpdateWindow, AnEmptyListRunsTheAddressTheWindowWasOpenedFor) {
    WindowRig rig({4}, "4");
    WriteBytes(rig.Dir.Path() / "x.img", std::string(64, 'x'));
    rig.Core->SetCurrentFile(rig.Dir.Prefix() + "x.img");
    rig.Core->Devices().Clear();
    // With an empty list, the run uses the creation address and adds it as the only row.
    ASSERT_TRUE(rig.Core->StartRun());
    rig.TickUntilIdle();
    EXPECT_EQ(rig.Core->Devices().Addresses(), std::vector<std::string>{"4"});
    EXPECT_EQ(rig.States(), std::vector<std::string>{"Updated"});
}

}  // namespace
}  // namespace ryvorn::testing
