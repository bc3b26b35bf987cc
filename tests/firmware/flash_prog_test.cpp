// SPDX-License-Identifier: MIT
// The flash programmer against in-process boot loaders: the exact requests of each writer,
// the flash each leaves, and how every failing step ends one controller and not the next.
#include "firmware/flash_prog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/main_thread_invoker.h"
#include "sim/sim_controller.h"
#include "sim/sim_flash_loader.h"
#include "tests/device/scripted_protocol.h"
#include "tests/program/file_fixtures.h"

namespace ryvorn::testing {
namespace {

using namespace std::chrono_literals;

// Every wait a millisecond, the boot loader given 300 ms to answer.
TFlashTimings FastTimings() {
    TFlashTimings t;
    // LinkWait, BootTotal and TargetTotal are the only fields given 300 ms. Each of the seven
    // pause and retry fields is set to 1 ms by the one chained assignment below.
    t.LinkWait = t.BootTotal = t.TargetTotal = 300ms;
    t.LinkRetry = t.BootRetryPause = t.AfterImage = t.TargetFirstWait = t.TargetPoll = t.BlockPause =
        t.RoutingPause = 1ms;
    return t;
}

// Every Rig's programmer clock returns this moment, so the stamps an ARM header gets are fixed.
// PatchedArm expects its digits as the words 0x09122026 (day, month, year) and 0x13453000 (hour,
// minute, second, then 00).
const TFlashDateTime FixedMoment{2026, 12, 9, 13, 45, 30};

// Controllers on one scripted line, one boot loader each, and the programmer.
struct Rig {
    // Builds one simulated controller per address, then the programmer over Protocol, Invoker,
    // FastTimings and a clock fixed at FixedMoment. Protocol is initialised as a member before
    // this body runs. Its responder reads Controllers and Reached only when a request arrives, so
    // filling Controllers here is early enough.
    explicit Rig(std::vector<std::int32_t> addresses) : Addresses(addresses) {
        for (std::int32_t a : addresses) Controllers[a] = std::make_unique<sim::SimController>();
        Prog = std::make_unique<TFlashProg>(&Protocol, addresses, Invoker, FastTimings(),
                                            [] { return FixedMoment; });
        // Status codes are kept per address in arrival order. A test can then compare the whole
        // sequence, or only back(), the code a controller ended on.
        Prog->OnStatus = [this](std::int32_t address, std::uint8_t code) {
            Statuses[address].push_back(code);
        };
    }
    // at() throws for an address with no controller, such as one erased from Controllers to make
    // it silent.
    sim::SimFlashLoader& Loader(std::int32_t a) { return Controllers.at(a)->FlashLoader(); }
    // Runs the images and waits for the end, serving the callbacks.
    void Run() {
        // An ASSERT_* in a void helper returns from Run only, not from the calling test, so the
        // test keeps running and reports its own expectations as well.
        ASSERT_TRUE(Prog->Start());
        // WaitServing keeps serving the invoker's queue until Idle() turns true, and the assertion
        // fails if 20 s pass first.
        ASSERT_TRUE(
            Invoker.WaitServing([this] { return Prog->Idle(); }, std::chrono::steady_clock::now() + 20s));
    }
    // The flash loader and id requests, as "5E03 00004000 C8" with the data left out.
    std::vector<std::string> Requests() {
        std::vector<std::string> out;
        // Each request is shown by its second byte, the subcommand. Subcommands 2 and 7 print
        // r[2..5] in the order sent (5E02 000040C7). A write, 3, adds its length byte (5E03
        // 00004000 C8 is 0xC8 = 200 bytes at 0x4000) and leaves its data out. Anything else, or a
        // 2, 3 or 7 too short for its fields, keeps only the subcommand, as in 5E01 or 5E05.
        for (const Bytes& r : Protocol.TakeRequests()) {
            char text[64];
            // An id request is shown as 5D alone, whatever follows it. Every request whose first
            // byte is not 0x5D is printed with the 5E prefix.
            if (r[0] == 0x5D)
                out.push_back("5D");
            else if (r.size() >= 6 && (r[1] == 2 || r[1] == 7))
                std::snprintf(text, sizeof text, "5E%02X %02X%02X%02X%02X", r[1], r[2], r[3], r[4], r[5]),
                    out.push_back(text);
            else if (r.size() >= 7 && r[1] == 3)
                std::snprintf(text, sizeof text, "5E03 %02X%02X%02X%02X %02X", r[2], r[3], r[4], r[5], r[6]),
                    out.push_back(text);
            else
                std::snprintf(text, sizeof text, "5E%02X", r[1]), out.push_back(text);
        }
        return out;
    }

    // The addresses the programmer was built with. Controllers can later hold more (a gateway
    // channel) or fewer (the silent rig).
    std::vector<std::int32_t> Addresses;
    // One simulated controller per address. Requests reach it only through the responder below.
    std::map<std::int32_t, std::unique_ptr<sim::SimController>> Controllers;
    // Every request is logged in Reached before the lookup, so Reached gets one entry per request
    // even where no controller sits. An unknown address answers std::nullopt, which is how a test
    // makes a controller silent.
    ScriptedProtocol Protocol{[this](std::int32_t address, const Bytes& r) -> std::optional<Bytes> {
        Reached.push_back(address);
        const auto found = Controllers.find(address);
        if (found == Controllers.end()) return std::nullopt;
        return found->second->Handle(r);
    }};
    // The programmer is given this queue, and tests serve it through WaitServing.
    TQueueInvoker Invoker;
    // Created in the constructor body, once Protocol and Invoker exist.
    std::unique_ptr<TFlashProg> Prog;
    // operator[] in the tests yields an empty list for an address that never reported a status.
    std::map<std::int32_t, std::vector<int>> Statuses;
    std::vector<std::int32_t> Reached;  // the address of every request, in order
};

// A Varnel gateway link, its routing off: images with a gateway port go to its channels.
struct GatewayLink : TFlashRouting {
    // Only IsGatewayLink is overridden; every other routing member is TFlashRouting's own.
    bool IsGatewayLink() const override { return true; }
};

std::string Pattern(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    // Byte i is (31·i + seed + i/256) mod 256. Because 31·256 is a multiple of 256, the i/256 term
    // is what keeps each 256-byte block from repeating the previous one. With seed 1, byte 0 is
    // 0x01 and byte 256 is 0x02, so a block written at the wrong place shows up in a Dump.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed + i / 256) & 0xFF);
    return bytes;
}

std::string Dump(sim::SimFlashLoader& loader, std::uint32_t address, std::size_t size) {
    // Copies size bytes of the simulated flash, starting at address, into a string that compares
    // directly with a file's contents.
    return std::string(loader.Flash.begin() + address, loader.Flash.begin() + address + size);
}

void PutLE(std::string& b, std::size_t at, std::uint32_t v) {
    // Little-endian: 0x5A5A1234 written at offset at becomes the bytes 34 12 5A 5A.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
std::uint32_t GetLE(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    // Reads the four bytes from the highest down, so 34 12 5A 5A gives back 0x5A5A1234.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// The image an ARM boot loader should hold: the header at `at` with size, stamps and the
// checksum over the file with those words replaced and its own word counted as zero.
std::string PatchedArm(std::string file, std::size_t at) {
    // The size word covers the whole file, header included: 600 in the ARM7 case.
    PutLE(file, at + 4, static_cast<std::uint32_t>(file.size()));
    PutLE(file, at + 28, 0x09122026);
    PutLE(file, at + 32, 0x13453000);
    // Size and stamps are patched before the sum, so their new values are counted. Only the
    // checksum word itself is skipped.
    std::uint32_t sum = 0xAA551234;
    // Only whole words at multiples of 4 are summed, wrapping past 2^32. at must be a multiple of
    // 4 for the skip to land on the checksum word, as 64 and 512 are. The sizes 600 and 1000 leave
    // no tail bytes.
    for (std::size_t w = 0; w + 4 <= file.size(); w += 4)
        if (w != at) sum += GetLE(file, w);
    // The result replaces whatever the file held in that word (0x5A5A1234 in the ARM test).
    PutLE(file, at, sum ^ 0xF0F0F0F0);
    return file;
}

TEST(FlashProg, H8ImageIsWrittenInBlocksOf200WithItsChecksumBehind) {
    TempFolder dir("flash-h8");
    // 450 bytes at 0x4000 make three writes: 200 at 0x4000, 200 at 0x40C8 and 50 (0x32) at 0x4190.
    // The two checksum bytes follow at 0x4000 + 450 = 0x41C2.
    const std::string file = Pattern(450, 1);
    WriteBytes(dir.Path() / "h8.bin", file);
    Rig rig({5});
    rig.Loader(5).ImageCheck = sim::SimFlashLoader::Check::H8;
    // Fields in order, as the cases in this file bear out: file, processor (0 with the H8 check
    // here), hardware id, start target, checksum, gateway port and address.
    rig.Prog->AddImage({dir.Prefix() + "h8.bin", 0, 0, true, true, 0, 0x4000});
    rig.Run();
    EXPECT_EQ(rig.Requests(),
              (std::vector<std::string>{"5D", "5E01", "5E01", "5E00", "5E07 00004000", "5E02 000040C7",
                                        "5E07 000040C7", "5E03 00004000 C8", "5E03 000040C8 C8",
                                        "5E03 00004190 32", "5E03 000041C2 02", "5E05"}));
    // The expected checksum is a 16-bit sum of every file byte, started at 0xFE02, then
    // complemented and stored high byte first right behind the file.
    std::uint16_t sum = 0xFE02;
    for (char c : file) sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(c));
    sum = static_cast<std::uint16_t>(~sum);
    EXPECT_EQ(Dump(rig.Loader(5), 0x4000, 452),
              file + static_cast<char>(sum >> 8) + static_cast<char>(sum & 0xFF));
    // No write landed on flash that had not been erased first.
    EXPECT_EQ(rig.Loader(5).UnerasedWrites, 0u);
    // The whole status sequence is pinned. It ends on 9, the code the later tests tie to the boot
    // loader's own check passing.
    EXPECT_EQ(rig.Statuses[5], (std::vector<int>{20, 22, 11, 0, 13, 7, 5, 5, 5, 0, 9}));
    const auto results = rig.Prog->Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].Updated());
    // 0x0617 is the simulated controller's id code whenever a test leaves it unset.
    EXPECT_EQ(results[0].IdCode, 0x0617);
}

TEST(FlashProg, ArmHeadersCarryChecksumSizeAndStampsAndTheFileStaysAsItWas) {
    TempFolder dir("flash-arm");
    struct Case {
        const char* Name;
        int Processor;
        std::size_t Size;
        std::size_t HeaderAt;
        sim::SimFlashLoader::Check Check;
        std::vector<std::string> Writes;
    };
    // ARM images go in 256-byte blocks whose length byte reads 00 when full: 600 = 256 + 256 + 88
    // (0x58), and 1000 = 3 × 256 + 232 (0xE8). Unlike the H8 image, nothing is written past the
    // end of the file.
    for (const Case& c : std::vector<Case>{
             {"ARM7",
              1,
              600,
              64,
              sim::SimFlashLoader::Check::Arm7,
              {"5E03 00000000 00", "5E03 00000100 00", "5E03 00000200 58"}},
             {"Cortex-M3",
              2,
              1000,
              512,
              sim::SimFlashLoader::Check::Cortex,
              {"5E03 00000000 00", "5E03 00000100 00", "5E03 00000200 00", "5E03 00000300 E8"}},
         }) {
        SCOPED_TRACE(c.Name);
        std::string file = Pattern(c.Size, 7);
        PutLE(file, c.HeaderAt, 0x5A5A1234);  // what the file holds there is overwritten
        const std::string path = dir.Prefix() + "arm.bin";
        WriteBytes(path, file);
        Rig rig({1});
        rig.Loader(1).ImageCheck = c.Check;
        rig.Prog->AddImage({path, c.Processor, 0, true, true, 0, 0});
        rig.Run();
        std::vector<std::string> writes;
        for (const std::string& r : rig.Requests())
            if (r.rfind("5E03", 0) == 0) writes.push_back(r);
        EXPECT_EQ(writes, c.Writes);
        // The flash must hold the patched header while the file on disk keeps its 0x5A5A1234
        // placeholder.
        EXPECT_EQ(Dump(rig.Loader(1), 0, c.Size), PatchedArm(file, c.HeaderAt));
        EXPECT_EQ(ReadBytes(path), file);
        EXPECT_EQ(rig.Statuses[1].back(), 9) << "the boot loader's own check passed";
    }
}

TEST(FlashProg, H8ChecksumBytesBeginningASectorAreErasedFirst) {
    TempFolder dir("flash-h8-tail");
    // 0x4000 bytes at 0x4000 end exactly at 0x8000, so the two checksum bytes open the next
    // sector, and that sector needs an erase of its own.
    WriteBytes(dir.Path() / "h8.bin", Pattern(0x4000, 1));
    Rig rig({5});
    rig.Loader(5).ImageCheck = sim::SimFlashLoader::Check::H8;
    rig.Prog->AddImage({dir.Prefix() + "h8.bin", 0, 0, true, true, 0, 0x4000});
    rig.Run();
    std::vector<std::string> erases;
    for (const std::string& r : rig.Requests())
        if (r.rfind("5E02", 0) == 0) erases.push_back(r);
    // One erase per sector touched; the second is there only for the two checksum bytes.
    EXPECT_EQ(erases, (std::vector<std::string>{"5E02 000040C7", "5E02 00008001"}));
    EXPECT_EQ(rig.Loader(5).UnerasedWrites, 0u);
    EXPECT_EQ(rig.Statuses[5].back(), 9) << "the boot loader found its checksum";
}

TEST(FlashProg, MixedSectorMapErasesEverySectorTheImageReaches) {
    TempFolder dir("flash-mixed");
    const std::string file = Pattern(0x12100, 3);
    WriteBytes(dir.Path() / "big.bin", file);
    Rig rig({0});
    auto& loader = rig.Loader(0);
    // Four 8 KiB sectors, then three 64 KiB ones, 0x38000 bytes in all, hence the resized Flash
    // and Erased. The image runs from 0x6000 to 0x180FF. It touches the last 8 KiB sector and the
    // first two 64 KiB ones, the three erases expected below, and nothing before 0x6000.
    loader.Sectors = {0x2000, 0x2000, 0x2000, 0x2000, 0x10000, 0x10000, 0x10000};
    loader.Flash.assign(0x38000, 0);
    loader.Erased.assign(0x38000, false);
    rig.Prog->AddImage({dir.Prefix() + "big.bin", 1, 0, false, false, 0, 0x6000});
    rig.Run();
    std::vector<std::string> erases;
    for (const std::string& r : rig.Requests())
        if (r.rfind("5E02", 0) == 0) erases.push_back(r);
    EXPECT_EQ(erases, (std::vector<std::string>{"5E02 000060FF", "5E02 000080FF", "5E02 000180FF"}));
    EXPECT_EQ(loader.UnerasedWrites, 0u);
    EXPECT_EQ(Dump(loader, 0x6000, file.size()), file);
    EXPECT_TRUE(rig.Prog->Results().at(0).Updated()) << "no start target asked: updated without 9";

    // Flash info unanswered after the first query: the sectors it gave stay in use.
    Rig unanswered({0});
    auto& quiet = unanswered.Loader(0);
    quiet.Sectors = loader.Sectors;
    quiet.Flash.assign(0x38000, 0);
    quiet.Erased.assign(0x38000, false);
    quiet.InfoFailCountdown = 2;
    unanswered.Prog->AddImage({dir.Prefix() + "big.bin", 1, 0, false, false, 0, 0x6000});
    unanswered.Run();
    erases.clear();
    for (const std::string& r : unanswered.Requests())
        if (r.rfind("5E02", 0) == 0) erases.push_back(r);
    // The same three erases as the answered rig: the sector map from the one answered query is
    // enough to place every erase.
    EXPECT_EQ(erases, (std::vector<std::string>{"5E02 000060FF", "5E02 000080FF", "5E02 000180FF"}));
    EXPECT_EQ(quiet.UnerasedWrites, 0u);
    EXPECT_EQ(Dump(quiet, 0x6000, file.size()), file);
}

TEST(FlashProg, EachFailingStepEndsItsControllerAndTheNextIsUpdated) {
    TempFolder dir("flash-fail");
    // 300 bytes at address 0 are two ARM blocks, 256 at 0 and 44 at 0x100. That is why a failure
    // on the second write names $00000100.
    WriteBytes(dir.Path() / "ok.bin", Pattern(300, 2));
    struct Case {
        const char* Name;
        std::function<void(sim::SimFlashLoader&)> Knob;
        int Status;
        bool Erased;  // whether any erase reached the first controller
        std::string Reason;
    };
    // Each knob is set on controller 1 only. Controller 2 takes the same image and must end
    // updated and in its application, whatever happened to the first.
    for (const Case& c : std::vector<Case>{
             {"stays in the application", [](auto& l) { l.StayInApplication = true; }, 12, false,
              "its boot loader did not start"},
             {"no flash support", [](auto& l) { l.NoFlash = true; }, 4, false,
              "its boot loader has no flash support"},
             {"erase fails", [](auto& l) { l.EraseFailsAt = 0; }, 8, false,
              "erasing the sector at $00000000 failed"},
             {"write reads back different", [](auto& l) { l.BadWriteCountdown = 2; }, 8, true,
              "writing the block at $00000100 failed"},
             {"silent from the 2nd write (the link lost)", [](auto& l) { l.SilentCountdown = 2; }, 8, true,
              "writing the block at $00000100 failed"},
             {"image check fails", [](auto& l) { l.ImageCheck = sim::SimFlashLoader::Check::H8; }, 10, true,
              "its boot loader did not start the application"},
         }) {
        SCOPED_TRACE(c.Name);
        Rig rig({1, 2});
        c.Knob(rig.Loader(1));
        rig.Prog->AddImage({dir.Prefix() + "ok.bin", 1, 0, true, true, 0, 0});
        rig.Run();
        EXPECT_EQ(rig.Statuses[1].back(), c.Status);
        // The failed erase at $00000000 must leave Erases at 0, while both write failures come
        // after an erase.
        EXPECT_EQ(rig.Loader(1).Erases > 0, c.Erased);
        auto results = rig.Prog->Results();
        ASSERT_EQ(results.size(), 2u);
        EXPECT_FALSE(results[0].Updated());
        EXPECT_EQ(results[0].Reason, c.Reason);
        EXPECT_TRUE(results[1].Updated());
        EXPECT_EQ(rig.Statuses[2].back(), 9);
        EXPECT_EQ(rig.Loader(2).State, sim::SimFlashLoader::Mode::Application);

        // The fault gone, a second run brings the first controller back, from wherever the
        // first run left it (its boot loader among them).
        sim::SimFlashLoader& first = rig.Loader(1);
        first.StayInApplication = first.NoFlash = false;
        first.EraseFailsAt.reset();
        first.BadWriteCountdown = 0;
        first.ImageCheck = sim::SimFlashLoader::Check::None;
        // State is saved across the reset command and put back, so the second run starts wherever
        // the first one left the controller, in the boot loader or the application.
        const auto left = first.State;
        first.Command({"boot", "reset"});
        first.State = left;
        // Same programmer, images and addresses. Results afterwards hold this run's two entries
        // only.
        rig.Run();
        results = rig.Prog->Results();
        ASSERT_EQ(results.size(), 2u);
        EXPECT_TRUE(results[0].Updated()) << results[0].Reason;
        // Controller 2 was written with the same file, so matching its first 16 bytes shows the
        // first controller now holds the image too.
        EXPECT_EQ(Dump(first, 0, 16), Dump(rig.Loader(2), 0, 16));
    }
}

TEST(FlashProg, ABadImageRefusesTheRunBeforeAnyRequest) {
    TempFolder dir("flash-refused");
    WriteBytes(dir.Path() / "ok.bin", Pattern(300, 2));
    // Each bad file feeds one case: the 99-byte one is too short, one is empty, and one is a
    // folder. ok.bin is valid and sits beside a missing image to show one bad image refuses the
    // whole run.
    WriteBytes(dir.Path() / "short.bin", Pattern(99, 2));
    WriteBytes(dir.Path() / "empty.bin", "");
    std::filesystem::create_directories(dir.Path() / "folder");
    const std::string ok = dir.Prefix() + "ok.bin";
    struct Case {
        const char* Name;
        std::vector<TFlashImage> Images;
        std::string Refusal;
    };
    for (const Case& c : std::vector<Case>{
             {"a missing second image",
              {{ok, 1, 0, false, false, 0, 0}, {dir.Prefix() + "none.bin", 1, 0, true, false, 0, 0x1000}},
              "Image " + dir.Prefix() + "none.bin does not exist"},
             {"a folder as an image",
              {{dir.Prefix() + "folder", 1, 0, true, false, 0, 0}},
              "Image " + dir.Prefix() + "folder is a folder, not a file"},
             {"an empty image",
              {{dir.Prefix() + "empty.bin", 1, 0, true, false, 0, 0}},
              "Image " + dir.Prefix() + "empty.bin is empty"},
             {"too short for its checksum header",
              {{dir.Prefix() + "short.bin", 1, 0, true, true, 0, 0}},
              "Image " + dir.Prefix() +
                  "short.bin holds 99 bytes, too few for the checksum header (100 bytes) of its processor"},
             {"no processor",
              {{ok, 3, 0, true, false, 0, 0}},
              "Image " + ok + " has no processor (H8, ARM7 or CORTEX-M3) to be written for"},
             {"past the address space",
              {{ok, 1, 0, true, false, 0, 0xFFFFFF00}},
              "Image " + ok + " at $FFFFFF00 runs past the end of the address space"},
             {"a gateway on a link without one",
              {{ok, 1, 0, true, false, 6770, 0}},
              "Image " + ok + " is routed through gateway port 6770, but the link has no gateway"},
         }) {
        SCOPED_TRACE(c.Name);
        Rig rig({1, 2});
        for (const TFlashImage& image : c.Images) rig.Prog->AddImage(image);
        // CheckImages gives the refusal before any run, with the same text RunFailure reports
        // afterwards.
        EXPECT_EQ(rig.Prog->CheckImages(), c.Refusal);
        // Start still succeeds. The refusal ends the run without one request and without taking
        // any controller out of its application.
        rig.Run();
        EXPECT_TRUE(rig.Protocol.TakeRequests().empty()) << "not one request";
        EXPECT_EQ(rig.Prog->RunFailure(), c.Refusal);
        const auto results = rig.Prog->Results();
        ASSERT_EQ(results.size(), 2u);
        // Every controller's result carries the refusal, including those no image was meant for.
        for (const auto& r : results) {
            EXPECT_FALSE(r.Updated());
            EXPECT_EQ(r.Reason, c.Refusal);
        }
        EXPECT_EQ(rig.Loader(1).State, sim::SimFlashLoader::Mode::Application);
    }
}

TEST(FlashProg, AnImageThatWouldMissErasedFlashIsRefusedBeforeTheFirstByte) {
    TempFolder dir("flash-placement");
    // a.bin is 0x1000 bytes, b.bin 0x300 and big.bin 0x21000 (135168), more than the $00000000 to
    // $0001FFFF the message gives as the simulated flash.
    WriteBytes(dir.Path() / "a.bin", Pattern(0x1000, 4));
    WriteBytes(dir.Path() / "b.bin", Pattern(0x300, 5));
    WriteBytes(dir.Path() / "big.bin", Pattern(0x21000, 6));
    const std::string a = dir.Prefix() + "a.bin";
    struct Case {
        const char* Name;
        std::vector<TFlashImage> Images;
        std::string Reason;  // empty: written
    };
    // In the last case b.bin at 0x1000 starts right where a.bin (0 to 0xFFF) ends, in the sector
    // a.bin's write erased, so it is written. At 0x4100 it starts inside a sector no earlier image
    // erased. Reasons number images from 1.
    for (const Case& c : std::vector<Case>{
             {"an image in the middle of a sector",
              {{a, 1, 0, true, false, 0, 0x4100}},
              "image 1 at $00004100 (4096 bytes) starts inside the sector $00004000 to $00007FFF that "
              "nothing "
              "before it erases: its bytes would go over flash that was never erased (an image must start at "
              "a "
              "sector's start or follow one of the run in that sector); nothing was written"},
             {"the second of two in the middle of a sector no one erases",
              {{a, 1, 0, false, false, 0, 0}, {dir.Prefix() + "b.bin", 1, 0, true, false, 0, 0x4100}},
              "image 2 at $00004100 (768 bytes) starts inside the sector $00004000 to $00007FFF that nothing "
              "before it erases: its bytes would go over flash that was never erased (an image must start at "
              "a "
              "sector's start or follow one of the run in that sector); nothing was written"},
             {"an image larger than the flash",
              {{dir.Prefix() + "big.bin", 1, 0, true, false, 0, 0}},
              "image 1 at $00000000 (135168 bytes) does not fit the controller's flash ($00000000 to "
              "$0001FFFF); "
              "nothing was written"},
             {"an image following another in its sector",
              {{a, 1, 0, false, false, 0, 0}, {dir.Prefix() + "b.bin", 1, 0, true, false, 0, 0x1000}},
              ""},
         }) {
        SCOPED_TRACE(c.Name);
        Rig rig({1});
        for (const TFlashImage& image : c.Images) rig.Prog->AddImage(image);
        rig.Run();
        const auto result = rig.Prog->Results().at(0);
        EXPECT_EQ(result.Reason, c.Reason);
        // An empty Reason is the only mark of success in these cases, so Updated() must agree with
        // it.
        EXPECT_EQ(result.Updated(), c.Reason.empty());
        EXPECT_EQ(rig.Loader(1).UnerasedWrites, 0u);
        if (!c.Reason.empty()) {
            EXPECT_EQ(rig.Loader(1).Writes + rig.Loader(1).Erases, 0u) << "refused before the first byte";
            EXPECT_EQ(rig.Loader(1).State, sim::SimFlashLoader::Mode::Application)
                << "its application is back";
        }
    }
}

TEST(FlashProg, EveryControllerIsHeldAgainstThePackageAndItsImagesHardwareIds) {
    TempFolder dir("flash-id");
    WriteBytes(dir.Path() / "a.bin", Pattern(300, 4));
    WriteBytes(dir.Path() / "b.bin", Pattern(300, 5));
    Rig rig({1, 2, 3, 4});
    // Controller 1 keeps the default 0x0617. Controller 2 matches b.bin, controller 3 is refused
    // by OnIdCheck, and controller 4 matches no image.
    rig.Controllers[2]->Identity().IdCode = 0x0618;
    rig.Controllers[3]->Identity().IdCode = 0x0999;
    rig.Controllers[4]->Identity().IdCode = 0x0555;
    std::vector<std::uint16_t> asked;
    // Called with each controller's reported id. Returning false, here only for 0x0999, keeps the
    // package off that controller.
    rig.Prog->OnIdCheck = [&asked](std::uint16_t id) {
        asked.push_back(id);
        return id != 0x0999;
    };
    // The package's last image, which starts the target, is for the second controller only.
    rig.Prog->AddImage({dir.Prefix() + "a.bin", 1, 0x0617, false, false, 0, 0});
    // b.bin is for 0x0618 at 0x4000 and flagged to start the target. Each 300-byte image is two
    // blocks, hence the Writes counts of 2.
    rig.Prog->AddImage({dir.Prefix() + "b.bin", 1, 0x0618, true, false, 0, 0x4000});
    rig.Run();
    EXPECT_EQ(asked, (std::vector<std::uint16_t>{0x0617, 0x0618, 0x0999, 0x0555})) << "every controller";
    EXPECT_EQ(Dump(rig.Loader(1), 0, 300), Pattern(300, 4));
    EXPECT_EQ(rig.Loader(1).Writes, 2u);  // a.bin only
    EXPECT_EQ(Dump(rig.Loader(2), 0x4000, 300), Pattern(300, 5));
    EXPECT_EQ(rig.Loader(2).Writes, 2u);  // b.bin only
    EXPECT_EQ(rig.Loader(3).Writes, 0u);
    EXPECT_EQ(rig.Loader(4).Writes, 0u);
    const auto results = rig.Prog->Results();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].Updated());
    EXPECT_TRUE(results[0].TargetStarted) << "its last image written starts its target";
    // Images[1] is b.bin's entry for controller 1: skipped, with both id codes in its reason.
    EXPECT_EQ(results[0].Images[1].Reason, "for id code 0618, not 0617");
    EXPECT_TRUE(results[1].Updated());
    EXPECT_EQ(results[2].Reason, "the package is not for id code 0999");
    // Allowed by the package, but every image is for another controller: never "updated",
    // and its boot loader never started.
    EXPECT_FALSE(results[3].Updated());
    EXPECT_EQ(results[3].Reason, "no image of the package is for id code 0555");
    EXPECT_EQ(rig.Loader(4).State, sim::SimFlashLoader::Mode::Application);
    EXPECT_EQ(std::count(rig.Loader(4).Log.begin(), rig.Loader(4).Log.end(), "boot"), 0);

    // A controller that does not tell its id code is not updated.
    Rig silent({1});
    // With the controller gone, every request to address 1 goes unanswered, so its id code cannot
    // be read and it ends on status 21. Loader(1) would now throw.
    silent.Controllers.erase(1);
    silent.Prog->AddImage({dir.Prefix() + "a.bin", 1, 0, true, false, 0, 0});
    silent.Run();
    EXPECT_EQ(silent.Prog->Results().at(0).Reason, "its id code could not be read");
    EXPECT_EQ(silent.Statuses[1].back(), 21);
}

TEST(FlashProg, AControllerLeftInItsBootLoaderIsFoundAtOnceAndUpdated) {
    TempFolder dir("flash-recover");
    WriteBytes(dir.Path() / "a.bin", Pattern(300, 4));
    WriteBytes(dir.Path() / "b.bin", Pattern(300, 5));
    struct Case {
        const char* Name;
        std::uint32_t ImageId;                  // the second image's hardware id
        std::vector<std::uint32_t> PackageIds;  // the package's filter
        int Written;
    };
    // Written counts the images put in flash. With two package ids the controller's id stays
    // unknown, so only a.bin, with hardware id 0, can be written.
    for (const Case& c : std::vector<Case>{
             {"images for any controller", 0, {}, 2},
             {"a package for one id code: the controller is taken to be it", 0x0617, {0x0617}, 2},
             {"a package for two: an image with a hardware id cannot be chosen", 0x0617, {0x0617, 0x0618}, 1},
         }) {
        SCOPED_TRACE(c.Name);
        Rig rig({2});
        // Set before the run, so the controller answers as its boot loader from the first request.
        rig.Loader(2).State = sim::SimFlashLoader::Mode::BootLoader;
        rig.Prog->SetPackageIds(c.PackageIds);
        bool asked = false;
        // asked turns true on any call, so the expectation below shows no id code reached the
        // package check.
        rig.Prog->OnIdCheck = [&asked](std::uint16_t) { return asked = true; };
        rig.Prog->AddImage({dir.Prefix() + "a.bin", 1, 0, false, false, 0, 0});
        rig.Prog->AddImage({dir.Prefix() + "b.bin", 1, c.ImageId, true, false, 0, 0x1000});
        rig.Run();
        const auto result = rig.Prog->Results().at(0);
        EXPECT_TRUE(result.FoundInBootLoader);
        EXPECT_FALSE(asked) << "no id code to ask about";
        EXPECT_EQ(result.ImagesWritten, c.Written);
        EXPECT_TRUE(result.Updated()) << result.Reason;
        EXPECT_EQ(rig.Loader(2).State, sim::SimFlashLoader::Mode::Application)
            << "never left in its boot loader";
        const auto requests = rig.Requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "5D"), 1) << "one id request, not five";
    }
}

TEST(FlashProg, GatewayBootLoaderIsPrimedOnTheImagesChannel) {
    TempFolder dir("flash-gateway");
    WriteBytes(dir.Path() / "a.bin", Pattern(300, 4));
    struct Case {
        int Port;
        std::int32_t Channel;  // where the image goes and where the priming request goes
        std::int32_t Primed;
    };
    // Port 6770 routes the image to channel 1 and 6771 to channel 2, with the priming request
    // going to the same channel. Port 0 keeps the image on controller 7 itself and primes address
    // 0.
    for (const Case& c : {Case{6770, 1, 1}, Case{6771, 2, 2}, Case{0, 7, 0}}) {
        SCOPED_TRACE(c.Port);
        Rig rig({7});
        // Adds a controller where the image is routed. For port 0 that is 7, which already exists.
        if (c.Channel != 7) rig.Controllers[c.Channel] = std::make_unique<sim::SimController>();
        rig.Prog->SetRouting(std::make_unique<GatewayLink>());
        rig.Prog->AddImage({dir.Prefix() + "a.bin", 1, 0, false, false, c.Port, 0});
        rig.Run();
        // Two writes for 300 bytes, on the controller at Channel.
        EXPECT_EQ(rig.Controllers.at(c.Channel)->FlashLoader().Writes, 2u);
        // Start boot loader on the channel, then the priming flash support request.
        const auto requests = rig.Requests();
        // Index of the first 5E00. If there is none, it equals the number of requests, and the
        // next assertion rejects that because Reached grows by one entry per request.
        const auto primed = std::find(requests.begin(), requests.end(), "5E00") - requests.begin();
        ASSERT_LT(static_cast<std::size_t>(primed), rig.Reached.size());
        ASSERT_GE(primed, 1);
        EXPECT_EQ(requests[static_cast<std::size_t>(primed) - 1], "5E01");
        // The start-boot-loader request just before it went to the channel; the priming request
        // itself went to Primed.
        EXPECT_EQ(rig.Reached[static_cast<std::size_t>(primed) - 1], c.Channel);
        EXPECT_EQ(rig.Reached[static_cast<std::size_t>(primed)], c.Primed);
    }
}

TEST(FlashProg, OneRunAtATime) {
    TempFolder dir("flash-once");
    // 3000 bytes need twelve 256-byte blocks, eleven full and one of 184.
    WriteBytes(dir.Path() / "a.bin", Pattern(3000, 4));
    Rig rig({1});
    rig.Prog->AddImage({dir.Prefix() + "a.bin", 1, 0, true, false, 0, 0});
    ASSERT_TRUE(rig.Prog->Start());
    // Checked right after Start, before the invoker has been served at all.
    EXPECT_FALSE(rig.Prog->Idle());
    EXPECT_FALSE(rig.Prog->Start());
    // What the run reads stays as it is until the run ends.
    EXPECT_FALSE(rig.Prog->AddImage({dir.Prefix() + "a.bin", 1, 0, true, false, 0, 0}));
    // ClearImages, SetAddresses and SetRouting answer false during the run, like AddImage, and the
    // run keeps its image and address.
    EXPECT_FALSE(rig.Prog->ClearImages());
    EXPECT_FALSE(rig.Prog->SetAddresses({}));
    EXPECT_FALSE(rig.Prog->SetRouting(nullptr));
    ASSERT_TRUE(
        rig.Invoker.WaitServing([&] { return rig.Prog->Idle(); }, std::chrono::steady_clock::now() + 20s));
    // The file's 3000 bytes, counted once, since no image was added while the run was going.
    EXPECT_EQ(rig.Prog->Status().Snapshot().BytesWritten, 3000u);
    // A second run over the same list.
    rig.Run();
    // Results hold the second run's single controller, not the entries of both runs.
    EXPECT_EQ(rig.Prog->Results().size(), 1u);
}

}  // namespace
}  // namespace ryvorn::testing
