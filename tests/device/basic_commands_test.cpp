// SPDX-License-Identifier: MIT
#include "device/basic_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/device/scripted_protocol.h"

namespace ryvorn {
namespace {

using testing::Bytes;
using testing::ScriptedProtocol;

// Every basic command against exact bytes: the request it sends, a reply, whether it
// succeeds and what it reads. "-" in the reply column is no reply.
TEST(BasicCommands, RequestsAndReplies) {
    // The one reply every exchange gets. The loop sets it from each case before running the
    // command, and std::nullopt stands for a controller that stays silent.
    std::optional<Bytes> reply;
    // The responder ignores both the int32_t argument and the request bytes. Because it captures
    // by reference, it returns whatever reply holds at call time.
    ScriptedProtocol protocol([&](int32_t, const Bytes&) { return reply; });

    // Outputs shared by every case. The loop presets word to 0xEEEE, so isWord(0xEEEE) proves that
    // a failed command left the output untouched.
    uint16_t word = 0;
    // Preset to false each round, so isFlag(true) shows that the command itself wrote true.
    bool flag = false;
    // Reset to a default TFlashInfo each round, so a failing flash info case can show the record
    // was not partly filled.
    TFlashInfo info;
    // Three data bytes for the write case; they go out after the count byte 0x03.
    const Bytes block{0xAA, 0xBB, 0xCC};
    // Each command is wrapped as bool() capturing by reference, so it runs on the shared protocol
    // and writes the shared outputs.
    const auto version = [&] { return OxVersion(protocol, word); };
    const auto id = [&] { return OxId(protocol, word); };
    const auto product = [&] { return OxProductCode(protocol, word); };
    const auto swad = [&] { return OxSwadAvail(protocol, flag); };
    const auto erase = [&] { return OxFlashErase(protocol, 0x00010000); };
    // Builds a command for a given address. The address is captured by value because the parameter
    // ends when flashInfo returns, while protocol and info stay by reference.
    const auto flashInfo = [&](uint32_t address) {
        return [&, address] { return OxFlashInfo(protocol, address, info); };
    };
    // Builds a check that compares word with a value copied into the closure. It runs after the
    // command, not when the table is built.
    const auto isWord = [&](uint16_t expected) { return [&, expected] { EXPECT_EQ(word, expected); }; };
    const auto isFlag = [&](bool expected) { return [&, expected] { EXPECT_EQ(flag, expected); }; };
    // 0x5E 0x02 followed by the erase address 0x00010000 as four big-endian bytes.
    const Bytes eraseRequest{0x5E, 0x02, 0x00, 0x01, 0x00, 0x00};
    // 0x5E 0x07 followed by the address 0x100 as 00 00 01 00.
    const Bytes infoRequest{0x5E, 0x07, 0x00, 0x00, 0x01, 0x00};
    // In the flash info reply, the fields after the echo 5E 07 read big-endian as 00 00 10 00 =
    // 0x1000, 00 01 = 1, 00 20 = 32 and 00 02 00 00 = 0x20000. Then come a count 00 02 and that
    // many 32-bit sector sizes, 0x4000 and 0x1C000, which gives the TFlashInfo the check expects.
    const struct {
        const char* name;
        std::function<bool()> command;
        Bytes request;
        std::optional<Bytes> reply;
        bool ok;
        std::function<void()> check;
    } cases[] = {
        // clang-format off
        {"version", version, {0x5A}, Bytes{0x5A, 0x02, 0x05, 0x11}, true, isWord(0x0205)},
        {"version of 3 bytes", version, {0x5A}, Bytes{0x5A, 0x01, 0x07}, true, isWord(0x0107)},
        {"version too short", version, {0x5A}, Bytes{0x5A, 0x01}, false, isWord(0xEEEE)},
        {"version, other echo", version, {0x5A}, Bytes{0x58, 0x01, 0x07}, false, isWord(0xEEEE)},
        {"version, no reply", version, {0x5A}, std::nullopt, false, isWord(0xEEEE)},
        {"id", id, {0x5D}, Bytes{0x5D, 0x06, 0x17}, true, isWord(0x0617)},
        {"id too long", id, {0x5D}, Bytes{0x5D, 0x06, 0x17, 0x00}, false, isWord(0xEEEE)},
        {"id, other echo", id, {0x5D}, Bytes{0x5E, 0x06, 0x17}, false, isWord(0xEEEE)},
        {"product code", product, {0xC9, 0xFF}, Bytes{0xC9, 0xFF, 0x01, 0x02}, true, isWord(0x0102)},
        {"no product code", product, {0xC9, 0xFF}, Bytes{'X'}, true, isWord(0)},
        {"product code of 3 bytes", product, {0xC9, 0xFF}, Bytes{0xC9, 0xFF, 0x01}, false, isWord(0xEEEE)},
        {"swad", swad, {0x60, 0x00}, Bytes{'U'}, true, isFlag(true)},
        {"no swad", swad, {0x60, 0x00}, Bytes{'X'}, true, isFlag(false)},
        {"swad of 2 bytes", swad, {0x60, 0x00}, Bytes{'U', 'U'}, false, nullptr},
        {"flash available", [&] { return OxFlashAvail(protocol, flag); }, {0x5E, 0x00}, Bytes{'U'}, true, isFlag(true)},
        {"boot loader started", [&] { return OxFlashFBoot(protocol, flag); }, {0x5E, 0x01}, Bytes{'U'}, true,
         isFlag(true)},
        {"boot loader refused", [&] { return OxFlashFBoot(protocol, flag); }, {0x5E, 0x01}, Bytes{'X'}, true,
         isFlag(false)},
        {"target", [&] { return OxFlashTarget(protocol, flag); }, {0x5E, 0x05}, Bytes{'U'}, true, isFlag(true)},
        {"erase", erase, eraseRequest, Bytes{'U'}, true, nullptr},
        {"erase refused", erase, eraseRequest, Bytes{'X'}, false, nullptr},
        {"write", [&] { return OxFlashWrite(protocol, 0x12345678, block); },
         {0x5E, 0x03, 0x12, 0x34, 0x56, 0x78, 0x03, 0xAA, 0xBB, 0xCC}, Bytes{'U'}, true, nullptr},
        {"flash info", flashInfo(0x100), infoRequest,
         Bytes{0x5E, 0x07, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x02, 0x00, 0x00,
               0x00, 0x02, 0x00, 0x00, 0x40, 0x00, 0x00, 0x01, 0xC0, 0x00},
         true, [&] { EXPECT_EQ(info, (TFlashInfo{0x1000, 1, 32, 0x20000, {0x4000, 0x1C000}})); }},
        // Two sectors announced, one sent: not a zero-sized second sector.
        {"flash info, sectors missing", flashInfo(0x100), infoRequest,
         Bytes{0x5E, 0x07, 0, 0, 0, 0, 0, 1, 0, 32, 0, 2, 0, 0, 0, 2, 0, 0, 0x40, 0}, false,
         [&] { EXPECT_EQ(info, TFlashInfo{}); }},
        {"flash info, no sector", flashInfo(0x100), infoRequest,
         Bytes{0x5E, 0x07, 0, 0, 0, 0, 0, 1, 0, 32, 0, 2, 0, 0, 0, 0}, false, nullptr},
        {"flash info, other echo", flashInfo(0x100), infoRequest,
         Bytes{0x5E, 0x08, 0, 0, 0, 0, 0, 1, 0, 32, 0, 2, 0, 0, 0, 1, 0, 0, 0x40, 0}, false, nullptr},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sentinels go in before every command, so each check sees only what this case wrote.
        word = 0xEEEE;
        flag = false;
        info = {};
        reply = c.reply;
        // Flushes are counted before the command, so only those it causes are compared at the end.
        const int flushes = protocol.LogFlushes();
        EXPECT_EQ(c.command(), c.ok);
        // TakeRequests drains the recorded requests, so each case must send exactly one request
        // and the next case starts with none.
        EXPECT_EQ(protocol.TakeRequests(), std::vector<Bytes>{c.request});
        if (c.check) c.check();
        // Only failed commands whose request starts with 0x5E must flush the log once. Erase
        // refused does; version too short (0x5A) and swad of 2 bytes (0x60) fail without a flush.
        const bool flashFailure = !c.ok && c.request[0] == 0x5E;
        EXPECT_EQ(protocol.LogFlushes(), flushes + (flashFailure ? 1 : 0)) << "flash failures flush the log";
    }
}

TEST(BasicCommands, EraseWaitsLongerAndRestoresTheTimeout) {
    ScriptedProtocol protocol([](int32_t, const Bytes&) { return Bytes{'U'}; });
    // A distinct starting time-out, so that restoring it can be told apart from leaving
    // FlashEraseTimeout in place.
    protocol.SetTimeout(200);
    EXPECT_TRUE(OxFlashErase(protocol, 0));
    // The recorded time-outs hold FlashEraseTimeout exactly once, set for the erase exchange.
    EXPECT_EQ(protocol.TakeTimeouts(), std::vector<uint16_t>{FlashEraseTimeout});
    EXPECT_EQ(protocol.Timeout(), 200);
    // A controller that does not answer the erase: the time-out comes back all the same.
    ScriptedProtocol silent([](int32_t, const Bytes&) { return std::nullopt; });
    silent.SetTimeout(300);
    // No reply makes the erase fail, and the time-out must still be restored on this path.
    EXPECT_FALSE(OxFlashErase(silent, 0));
    EXPECT_EQ(silent.TakeTimeouts(), std::vector<uint16_t>{FlashEraseTimeout});
    EXPECT_EQ(silent.Timeout(), 300);
}

TEST(BasicCommands, WriteBlockLengths) {
    ScriptedProtocol protocol([](int32_t, const Bytes&) { return Bytes{'U'}; });
    // 256 bytes go out with the count 0; more, or none, are not sent at all.
    const Bytes full(256, 0x11);
    EXPECT_TRUE(OxFlashWrite(protocol, 0x100, full));
    const auto sent = protocol.TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    // The first seven bytes are 0x5E 0x03, the address 0x100 as 0, 0, 1, 0, and the count byte 0,
    // since 256 does not fit in one byte. The data follows, 7 + 256 bytes in all.
    EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 7), (Bytes{0x5E, 0x03, 0, 0, 1, 0, 0}));
    EXPECT_EQ(sent[0].size(), 7u + 256u);
    // 257 bytes and an empty block are both refused before any exchange, which the empty request
    // log after them proves.
    EXPECT_FALSE(OxFlashWrite(protocol, 0, Bytes(257, 0x11)));
    EXPECT_FALSE(OxFlashWrite(protocol, 0, Bytes{}));
    EXPECT_TRUE(protocol.TakeRequests().empty());
}

// The reply announces two sectors and sends both, but the second is 0 bytes. The call fails and
// info stays default rather than holding the first sector.
TEST(BasicCommands, FlashInfoWithAZeroSectorFails) {
    ScriptedProtocol protocol([](int32_t, const Bytes&) {
        return Bytes{0x5E, 0x07, 0, 0, 0, 0, 0, 1, 0, 32, 0, 2, 0, 0, 0, 2, 0, 0, 0x40, 0, 0, 0, 0, 0};
    });
    TFlashInfo info;
    EXPECT_FALSE(OxFlashInfo(protocol, 0, info));
    EXPECT_EQ(info, TFlashInfo{});
}

}  // namespace
}  // namespace ryvorn
