// SPDX-License-Identifier: MIT
// ryvorn-cli display: resource files on disk, and the controller's display and resource
// banks against ryvorn-sim over UDP and a pty, with the simulator's faults.
#include <gtest/gtest.h>

#include <filesystem>

#include "builder/crc_calc.h"
#include "builder/kb_resource.h"
#include "cli/png_file.h"
#include "device/modules/kest_display_module.h"
#include "sim/sim_display.h"
#include "tests/program/file_fixtures.h"
#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

namespace fs = std::filesystem;

// A body with a 1-bit bitmap, a placeholder with its 2-bit bitmap and palette, a screen.
std::string ResourceBody(uint32_t bankBase = 0x4000) {
    // The bank base sets the placeholder ids. With 0x4000, info reports palette 16384 and bitmap
    // 16385; with 0xC000 it reports 49152 and 49153.
    auto res = TKBResource::Empty("", bankBase);
    TTrueColourPicture mono(9, 2, 0xFFFFFF);
    mono.Set(3, 1, 0);
    res->AddPicture(mono);
    TTrueColourPicture three(3, 1, 0xFFFFFF);
    three.Set(1, 0, 0xFF0000);
    three.Set(2, 0, 0x00FF00);
    res->AddPicture(three);
    res->Screens().Add()->EmitText(31, "Hello");
    // The bytes are copied into a string so that tests can write the file and compare it byte for
    // byte.
    const auto body = res->SaveToBytes();
    return {body.begin(), body.end()};
}

TEST(DisplayResourceCli, InfoCheckAndCompile) {
    TempFolder dir("cli-display-resource");
    const fs::path file = dir.Path() / "p.Res2", out = dir.Path() / "p.cmp";
    const std::string body = ResourceBody();
    WriteBytes(file, body);

    auto r = RunCli({"display", "resource", "info", file.string(), "--json"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Nine chars hold the eight upper-case hex digits plus the terminator. The CRC covers the
    // whole body exactly as written.
    char checksum[9];
    std::snprintf(checksum, sizeof checksum, "%08X",
                  TCrcCalc::Of(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size())));
    EXPECT_TRUE(Contains(r.Out, "\"form\": \"body\"")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, std::string("\"checksum\": \"") + checksum + "\"")) << r.Out;
    // Info reports the bitmaps directory at offset 32 with a count of 3.
    EXPECT_TRUE(Contains(r.Out, "{\"name\": \"bitmaps\", \"offset\": 32, \"count\": 3}")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "\"palette\": 16384, \"bitmap\": 16385")) << r.Out;

    r = RunCli({"display", "resource", "check", file.string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Out;
    EXPECT_EQ(r.Out, "ok\n");

    // A compiled file is a 16-byte header followed by the body unchanged, which is why substr(16)
    // must equal the body.
    r = RunCli({"display", "resource", "compile", file.string(), out.string(), "--limit", "128"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string compiled = ReadBytes(out);
    EXPECT_EQ(compiled.substr(16), body);
    r = RunCli({"display", "resource", "info", out.string(), "--json"});
    EXPECT_TRUE(Contains(r.Out, "\"form\": \"compiled\"")) << r.Out;
    r = RunCli({"display", "resource", "check", out.string()});
    EXPECT_EQ(r.Out, "ok\n");

    // 1 KB is too little for body and header: refused, and nothing written.
    fs::remove(out);
    // A single 1100-byte screen makes the body alone larger than the 1 KB that --limit 1 allows.
    auto large = TKBResource::Empty("", 0x4000);
    large->Screens().Add()->Data.assign(1100, 0x42);
    const auto largeBody = large->SaveToBytes();
    WriteBytes(file, std::string(largeBody.begin(), largeBody.end()));
    r = RunCli({"display", "resource", "compile", file.string(), out.string(), "--limit", "1"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err,
                         "while a maximum of 1 KByte is allowed.\nPlease read the online help about how "
                         "to keep your resources small!\n"))
        << r.Err;
    EXPECT_FALSE(fs::exists(out));
    // The limit is the target model's: there is no default to fall back on.
    r = RunCli({"display", "resource", "compile", file.string(), out.string()});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_FALSE(fs::exists(out));
}

// The bank of a resource's references is the one its placeholders name: a picture added
// to a bank 3 file keeps them in bank 3, and a --bank that would move them is refused.
TEST(DisplayResourceCli, AddPictureKeepsTheBankOfTheFile) {
    TempFolder dir("cli-display-bank");
    const fs::path file = dir.Path() / "lib.Res4", png = dir.Path() / "pic.png";
    // Placeholders at 0xC000 put this file in bank 3, according to the test's comment.
    const std::string body = ResourceBody(0xC000);
    WriteBytes(file, body);
    TTrueColourPicture picture(4, 1, 0x000000);
    picture.Set(1, 0, 0xFF0000);
    picture.Set(2, 0, 0x0000FF);
    cli::WritePng(png.string(), picture);
    auto r = RunCli({"display", "resource", "add-picture", file.string(), png.string(), "--bank", "1"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err, "--bank 1 differs from bank 3 that its placeholders name")) << r.Err;
    // A refused add leaves the file identical byte for byte.
    EXPECT_EQ(ReadBytes(file), body);
    r = RunCli({"display", "resource", "add-picture", file.string(), png.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The new placeholder 0xC004 follows the existing ones in the same bank. Info then lists both
    // pairs, 49152/49153 and 49153/49155.
    EXPECT_TRUE(Contains(r.Out, "placeholder 0xC004")) << r.Out;
    r = RunCli({"display", "resource", "info", file.string(), "--json"});
    EXPECT_TRUE(Contains(r.Out, "\"palette\": 49152, \"bitmap\": 49153")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "\"palette\": 49153, \"bitmap\": 49155")) << r.Out;
    // A --bank that matches the file's bank is accepted.
    EXPECT_EQ(
        RunCli({"display", "resource", "add-picture", file.string(), png.string(), "--bank", "3"}).ExitCode,
        0);
}

TEST(DisplayResourceCli, CheckNamesEveryBrokenRule) {
    TempFolder dir("cli-display-check");
    const fs::path file = dir.Path() / "bad.Res2";
    std::string body = ResourceBody();
    // Offset 32 is where info places the bitmaps directory, so changing that byte to 19 makes
    // check expect 18 and read 19.
    body[32] = 19;           // the bitmaps directory carries the palettes' id
    body.push_back('\x55');  // a byte after the last item
    WriteBytes(file, body);
    auto r = RunCli({"display", "resource", "check", file.string()});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Out, "Error in resource file, expect Id 18, read Id 19")) << r.Out;

    // With only a trailing byte added, check reports where the items end instead.
    body = ResourceBody();
    body.push_back('\x55');
    WriteBytes(file, body);
    r = RunCli({"display", "resource", "check", file.string()});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Out, "the items end at offset")) << r.Out;
}

TEST(DisplayResourceCli, AddPictureKeepsScreensAndDuplicatesOnce) {
    TempFolder dir("cli-display-add");
    const fs::path file = dir.Path() / "p.Res2", png = dir.Path() / "pic.png";
    WriteBytes(file, ResourceBody());
    TTrueColourPicture picture(4, 2, 0x000000);
    picture.Set(1, 0, 0xFF0000);
    picture.Set(2, 1, 0x0000FF);
    cli::WritePng(png.string(), picture);
    auto r = RunCli({"display", "resource", "add-picture", file.string(), png.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // This 4 x 2 picture has three colours (black, red and blue) and gets a 2-bit bitmap at
    // placeholder 0x4004.
    EXPECT_TRUE(Contains(r.Out, "placeholder 0x4004: 4 x 2 at 2 bit(s) per pixel")) << r.Out;
    r = RunCli({"display", "resource", "add-picture", file.string(), png.string()});
    // A second add of the same PNG reuses placeholder 0x4004 and adds nothing new.
    EXPECT_TRUE(Contains(r.Out, "placeholder 0x4004") && Contains(r.Out, "(already there)")) << r.Out;
    r = RunCli({"display", "resource", "info", file.string(), "--json"});
    // The screens section and its first screen survive both adds, and the file still passes check.
    EXPECT_TRUE(Contains(r.Out, "{\"name\": \"screens\", \"offset\": ")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "\"section\": \"screens\", \"index\": 0")) << r.Out;
    EXPECT_EQ(RunCli({"display", "resource", "check", file.string()}).Out, "ok\n");
    // The resource file itself is not a picture, so adding it fails with exit 1.
    r = RunCli({"display", "resource", "add-picture", file.string(), file.string()});
    EXPECT_EQ(r.ExitCode, 1);
    // A picture no bitmap can hold is refused before its pixels are read.
    cli::WritePng(png.string(), TTrueColourPicture(1000, 600, 0x000000));
    r = RunCli({"display", "resource", "add-picture", file.string(), png.string()});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err, "1000 x 600 pixels does not fit into a display bitmap")) << r.Err;
}

// The controller side, once per link.
class DisplayController : public ::testing::TestWithParam<bool> {
  protected:
    // The parameter picks the link: false gives UDP and true gives the simulator's serial options.
    std::vector<std::string> Link() const { return GetParam() ? Sim.SerialOptions() : Sim.UdpOptions(); }
    RunResult Cli(std::initializer_list<std::string> rest) { return RunCli(With(Link(), rest)); }

    // Nothing checks the simulator in a SetUp here, so each test asserts Ready() itself before
    // issuing commands.
    SimProcess Sim{{}, false};
    // Each test gets its own folder for the files it writes and reads.
    TempFolder Dir{"cli-display-controller"};
};

// The screenshot must match pixel for pixel. Each expected colour is the simulator's pattern pixel
// passed through the module's PixelColour, so both sides agree on the colour conversion.
TEST_P(DisplayController, ScreenEqualsTheSimulatorsPicture) {
    ASSERT_TRUE(Sim.Ready());
    ASSERT_TRUE(Sim.Command("display size 150 3"));
    const fs::path png = Dir.Path() / "screen.png";
    auto r = Cli({"display", "screen", png.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::string error;
    const auto picture = cli::ReadPng(png.string(), error);
    ASSERT_TRUE(picture) << error;
    ASSERT_EQ(picture->Width, 150);
    ASSERT_EQ(picture->Height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 150; ++x)
            ASSERT_EQ(picture->At(x, y), TOxKestDisplayModule::PixelColour(sim::SimDisplay::PatternPixel(
                                             static_cast<uint32_t>(x), static_cast<uint32_t>(y))))
                << x << "," << y;
}

TEST_P(DisplayController, ScreenKnobsEndInTheirStatus) {
    ASSERT_TRUE(Sim.Ready());
    ASSERT_TRUE(Sim.Command("display size 20 2"));
    const std::string png = (Dir.Path() / "s.png").string();
    // The link repeats a request itself before the module's own attempts: a few unanswered
    // requests are bridged, a chunk that is never answered ends the read.
    ASSERT_TRUE(Sim.Command("display drop-chunk 4"));
    const auto bridged = Cli({"--timeout", "400", "display", "screen", png});
    EXPECT_EQ(bridged.ExitCode, 0) << bridged.Err;
    ASSERT_TRUE(Sim.Command("display drop-chunk 1000"));
    auto r = Cli({"--timeout", "100", "display", "screen", png});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err, "Communication error")) << r.Err;
    // The drop knob is reset before wrong-count, so the Data error comes from the wrong count
    // alone.
    ASSERT_TRUE(Sim.Command("display drop-chunk 0"));
    ASSERT_TRUE(Sim.Command("display wrong-count 1"));
    r = Cli({"display", "screen", png});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err, "Data error")) << r.Err;
}

TEST_P(DisplayController, ModeRecordsTouchAndInfo) {
    ASSERT_TRUE(Sim.Ready());
    // The record's values are decimal; the CLI prints them as hex bytes, so 40 becomes 28, 10
    // becomes 0A, 20 becomes 14 and 30 becomes 1E.
    ASSERT_TRUE(Sim.Command("display record 40 1 2 3 0 10 0 20 0 30 0 40 0 0 0 1"));
    auto r = Cli({"display", "records"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, "Count: 1")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "28 01 02 03 00 0A 00 14 00 1E 00 28 00 00 00 01")) << r.Out;
    EXPECT_EQ(Cli({"display", "mode", "3"}).ExitCode, 0);
    EXPECT_EQ(Cli({"display", "touch", "10", "20"}).ExitCode, 0);
    // Mode and touch are checked on the simulator's side through its own query, not through the
    // CLI.
    const auto state = Sim.Query("display get");
    ASSERT_TRUE(state);
    EXPECT_TRUE(Contains(*state, "mode=3 touch=10,20 touches=1")) << *state;
    r = Cli({"display", "info", "--json"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, "\"width\": 320, \"height\": 240")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "{\"bank\": 2, \"size\": 0")) << r.Out;
    // With the display off, info fails with exit 1 and names the missing display.
    ASSERT_TRUE(Sim.Command("display off"));
    r = Cli({"display", "info"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err, "the controller has no graphic display")) << r.Err;
}

TEST_P(DisplayController, BankReadGivesBackTheImage) {
    ASSERT_TRUE(Sim.Ready());
    // A bank of several blocks: the resource compiled, padded by a screen.
    auto res = TKBResource::Empty("", 0x4000);
    // A 700-byte screen spreads the image over several blocks, so the read has to join them in
    // order.
    res->Screens().Add()->Data.assign(700, 0x42);
    const auto compiled = TKDResource::CompiledFile(res->SaveToBytes());
    const fs::path image = Dir.Path() / "image.cmp", read = Dir.Path() / "read.cmp";
    WriteBytes(image, std::string(compiled.begin(), compiled.end()));
    ASSERT_TRUE(Sim.Command("image load 1 " + image.string()));
    auto r = Cli({"display", "resource", "read", "1", read.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadBytes(read), ReadBytes(image));
    // Bank 0 holds the simulator's system resource.
    const fs::path system = Dir.Path() / "system.cmp";
    // The simulator saves its own bank 0 image, and the CLI's read of bank 0 must match it and
    // pass check.
    ASSERT_TRUE(Sim.Command("image save 0 " + system.string()));
    r = Cli({"display", "resource", "read", "0", read.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadBytes(read), ReadBytes(system));
    EXPECT_EQ(RunCli({"display", "resource", "check", read.string()}).Out, "ok\n");
}

TEST_P(DisplayController, BankKnobsEndInTheirStatus) {
    ASSERT_TRUE(Sim.Ready());
    const fs::path out = Dir.Path() / "bank.cmp";
    struct Case {
        const char* knob;
        const char* undo;
        const char* error;
    };
    // Four unanswered block requests are bridged.
    ASSERT_TRUE(Sim.Command("image drop-block 4"));
    const auto bridged = Cli({"--timeout", "400", "display", "resource", "read", "1", out.string()});
    EXPECT_EQ(bridged.ExitCode, 0) << bridged.Err;
    fs::remove(out);
    const Case cases[] = {
        {"image drop-block 1000", "image drop-block 0", "Communication error"},
        {"image echo-other 1", "image echo-other 0", "Data error"},
        {"image size-zero 1", nullptr, "bank 1 is empty"},
        {"image length-above 0", nullptr, "above 256 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        ASSERT_TRUE(Sim.Command(c.knob));
        // Knobs whose text ends in '0' read bank 0 and the others read bank 1. Both "image
        // drop-block 1000" and "image length-above 0" therefore read bank 0.
        const std::string bank = std::string(c.knob).back() == '0' ? "0" : "1";
        const auto r = Cli({"--timeout", "100", "display", "resource", "read", bank, out.string()});
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(Contains(r.Err, c.error)) << r.Err;
        // A failed read must leave no output file behind.
        EXPECT_FALSE(fs::exists(out));
        // Rows without an undo leave their knob switched on for the rows that follow.
        if (c.undo) {
            ASSERT_TRUE(Sim.Command(c.undo));
        }
    }
}

// The project resource written through the boot loader comes back from bank 1, in the
// flash at the model's resource offset: a body gets its compiled header, a compiled file
// is written as it stands.
TEST_P(DisplayController, BankOneWriteThenReadGivesBackTheFile) {
    ASSERT_TRUE(Sim.Ready());
    auto res = TKBResource::Empty("", 0x4000);
    res->Screens().Add()->Data.assign(700, 0x42);  // several blocks and several writes
    const auto body = res->SaveToBytes();
    const auto compiled = TKDResource::CompiledFile(body);
    const std::string compiledText(compiled.begin(), compiled.end());
    const fs::path file = Dir.Path() / "p.Res2", read = Dir.Path() / "read.cmp";
    WriteBytes(file, std::string(body.begin(), body.end()));
    // The body file is compiled on the way, so the reported size is the compiled file's, not the
    // body's.
    auto r = Cli({"display", "resource", "write", "1", file.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, "bank 1: " + std::to_string(compiled.size()) + " bytes at 0x10280000"))
        << r.Out;
    EXPECT_TRUE(Contains(r.Err, "status: Target is started")) << r.Err;
    r = Cli({"display", "resource", "read", "1", read.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadBytes(read), compiledText);
    auto log = Sim.Query("boot log");
    ASSERT_TRUE(log);
    // The first write covers 256 bytes at 0x10280000. The last starts at 0x10280300, which is 768
    // bytes further on, with the remaining compiled.size() - 768 bytes.
    EXPECT_TRUE(Contains(*log, " info:10280000 erase:102800FF") && Contains(*log, " write:10280000/256 ") &&
                Contains(*log, " write:10280300/" + std::to_string(compiled.size() - 768) + " target"))
        << *log;

    // A KEST I keeps it at its own offset; the compiled file is written unchanged.
    ASSERT_TRUE(Sim.Command("boot reset"));
    ASSERT_TRUE(Sim.Command("identity id=0616"));
    const fs::path cmp = Dir.Path() / "p.cmp";
    WriteBytes(cmp, compiledText);
    r = Cli({"display", "resource", "write", "1", cmp.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    log = Sim.Query("boot log");
    ASSERT_TRUE(log);
    EXPECT_TRUE(Contains(*log, " write:100E0000/256 ")) << *log;
    char length[9];
    // The dump of four bytes at 0x100E0000 must be the compiled file's first two bytes followed by
    // two zero bytes.
    std::snprintf(length, sizeof length, "%02X%02X0000", compiled[0], compiled[1]);
    EXPECT_EQ(Sim.Query("boot dump 0x100E0000 4").value_or(""), std::string("boot dump ") + length);
    fs::remove(read);
    ASSERT_EQ(Cli({"display", "resource", "read", "1", read.string()}).ExitCode, 0);
    EXPECT_EQ(ReadBytes(read), compiledText);

    // A bank that does not report what was written fails the write, naming the mismatch.
    ASSERT_TRUE(Sim.Command("image size-zero 1"));
    r = Cli({"display", "resource", "write", "1", cmp.string()});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(
        r.Err, "bank 1 reports 0 bytes after the write, the file " + std::to_string(compiled.size())))
        << r.Err;
}

// Refused before the boot loader is started, so nothing is erased: other banks, a file
// that breaks the layout, controllers without a resource offset, a resource above the
// model's limit.
TEST_P(DisplayController, BankOneWriteRefusalsEraseNothing) {
    ASSERT_TRUE(Sim.Ready());
    const fs::path good = Dir.Path() / "good.Res2", broken = Dir.Path() / "broken.Res2",
                   large = Dir.Path() / "large.Res2";
    WriteBytes(good, ResourceBody());
    std::string bytes = ResourceBody();
    bytes.push_back('\x55');
    WriteBytes(broken, bytes);
    auto res = TKBResource::Empty("", 0x4000);
    // Three 60000-byte screens exceed the 128 KByte that id 0616 allows but fit id 0617, as the
    // last step shows.
    for (int i = 0; i < 3; ++i) res->Screens().Add()->Data.assign(60000, 0x42);
    const auto body = res->SaveToBytes();
    WriteBytes(large, std::string(body.begin(), body.end()));
    struct Case {
        const char* identity;
        std::string bank;
        fs::path file;
        int exitCode;
        const char* error;
    };
    // Bank 0 is a usage error with exit 2, and every other refusal exits 1. The unsupported ids
    // are named in decimal: 0x061A is 1562 and 0x0100 is 256.
    const Case cases[] = {
        {"0617", "0", good, 2, "bank 0 is not written: only bank 1"},
        {"0617", "1", broken, 1, "the items end at offset"},
        {"0615", "1", good, 1, "The model KEST FAMILY has no resource offset"},
        {"061A", "1", good, 1, "Connected device with Id: 1562, does not support visualisation"},
        {"0100", "1", good, 1, "Connected device with Id: 256, does not support visualisation"},
        {"0616", "1", large, 1,
         "while a maximum of 128 KByte is allowed.\nPlease read the online help about how to keep your "
         "resources small!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.identity) + " " + c.file.filename().string());
        ASSERT_TRUE(Sim.Command(std::string("identity id=") + c.identity));
        const auto r = Cli({"display", "resource", "write", c.bank, c.file.string()});
        EXPECT_EQ(r.ExitCode, c.exitCode);
        EXPECT_TRUE(Contains(r.Err, c.error)) << r.Err;
        // A log that holds only its own "boot log" reply shows the boot loader logged nothing, so
        // nothing was erased.
        EXPECT_EQ(Sim.Query("boot log").value_or(""), "boot log");
    }
    // The same resource fits a KEST 3600.
    ASSERT_TRUE(Sim.Command("identity id=0617"));
    EXPECT_EQ(Cli({"display", "resource", "write", "1", large.string()}).ExitCode, 0);
}

// UDP runs first, then serial, with the suffixes Udp and Serial.
INSTANTIATE_TEST_SUITE_P(Links, DisplayController, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "Udp"; });

}  // namespace
}  // namespace ryvorn::testing
