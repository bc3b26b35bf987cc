// SPDX-License-Identifier: MIT
#include "link/oxc_func.h"

#include <gtest/gtest.h>

#include "link/encrypt.h"
#include "link/ox_prot.h"
#include "link/varnel.h"
#include "sim/sim_line_medium.h"

namespace ryvorn {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes the first RequestLength bytes of the payload, which is the request as built so far.
Bytes Request(const TOXcFunc& f) {
    return Bytes(f.Payload().begin(), f.Payload().begin() + f.RequestLength());
}

TEST(OXcFunc, BuildsPayloadsBigEndian) {
    TOXcFunc f;
    f.SetCommand(120, 30);
    f.AddByte(0x7F);
    f.AddWord(-2);
    f.AddWord(0x1234);
    f.AddLong(-1);
    f.AddLong(0x01020304);
    f.AddString("AB");
    f.AddString("");
    // Words and longs are big-endian and two's complement: -2 becomes FF FE and -1 becomes FF FF
    // FF FF. Each string is followed by a 0 byte, so the empty string adds a single 0.
    EXPECT_EQ(Request(f), (Bytes{120, 30, 0x7F, 0xFF, 0xFE, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4,
                                 'A', 'B', 0, 0}));
    // Reading starts right after the two command bytes. SetCommand1 writes one command byte, so it
    // starts at 1 and drops the earlier request.
    EXPECT_EQ(f.ReadPosition(), 2);
    f.SetCommand1(0x5D);
    EXPECT_EQ(Request(f), Bytes{0x5D});
    EXPECT_EQ(f.ReadPosition(), 1);
}

// Parsing goes through a real reply: the echo interface returns the request.
struct EchoFixture : ::testing::Test {
    sim::SimController controller;
    sim::SimFaults faults;
    sim::SimLineMedium line{controller, faults, {0}};
    std::unique_ptr<TOXProt> prot;
    void SetUp() override {
        auto p = std::make_unique<TVArnel>(&line);
        p->SetNoHandshake(true);
        prot = std::make_unique<TOXProt>(std::move(p));
    }
};

TEST_F(EchoFixture, ParsesTheReplyFromAfterTheHeader) {
    TOXcFunc f;
    f.SetCommand(sim::SimEcho::Interface, 1);
    f.AddByte(0x80);
    f.AddWord(0xFFFE);
    f.AddLong(0x80000001);
    f.AddString("Hello");
    f.AddByte('Z');
    ASSERT_EQ(f.Execute(prot.get()), oxOk);
    // The reply is 16 bytes: 2 command bytes, 1, 2, 4, "Hello" with its 0, and 'Z'.
    EXPECT_EQ(f.ReplyLength(), 16);
    EXPECT_EQ(f.GetSignedByte(), -128);
    EXPECT_EQ(f.GetSignedWord(), -2);
    // Moving the read position back re-reads the same bytes under another type: FF FE as unsigned,
    // 80 00 00 01 as signed.
    f.SetReadPosition(3);
    EXPECT_EQ(f.GetWord(), 0xFFFE);
    EXPECT_EQ(f.GetSignedLong(), static_cast<int32_t>(0x80000001));
    f.SetReadPosition(5);
    EXPECT_EQ(f.GetLong(), 0x80000001u);
    EXPECT_EQ(f.GetString(), "Hello");
    EXPECT_EQ(f.GetByte(), 'Z');
    EXPECT_TRUE(f.Ok());
    // Beyond the reply everything reads 0, and a string stops there.
    EXPECT_EQ(f.GetByte(), 0);
    EXPECT_FALSE(f.Ok());
    EXPECT_EQ(f.GetLong(), 0u);
    EXPECT_EQ(f.GetString(), "");
}

TEST_F(EchoFixture, AReadPastTheReplyMarksItShortUntilTheNextRequest) {
    TOXcFunc f;
    const auto echo = [&](std::initializer_list<uint8_t> bytes) {
        f.SetCommand1(sim::SimEcho::Interface);
        for (uint8_t b : bytes) f.AddByte(b);
        ASSERT_EQ(f.Execute(prot.get()), oxOk);
    };
    echo({0x12, 0x34, 0x56});
    EXPECT_EQ(f.GetWord(), 0x1234);
    EXPECT_TRUE(f.Ok());
    // The one byte of the next word that came is not read as half a value.
    EXPECT_EQ(f.GetWord(), 0);
    EXPECT_FALSE(f.Ok());
    EXPECT_EQ(f.ReadPosition(), 3);
    // Short stays short: the byte that is there reads 0, from any position.
    EXPECT_EQ(f.GetByte(), 0);
    f.SetReadPosition(1);
    EXPECT_EQ(f.GetWord(), 0);
    EXPECT_FALSE(f.Ok());

    echo({0x12});
    EXPECT_TRUE(f.Ok()) << "a new reply is read afresh";
    // The reply holds only 2 bytes, so position 3 lies beyond it and Ok() turns false without any
    // read.
    f.SetReadPosition(3);
    EXPECT_FALSE(f.Ok()) << "a position beyond the reply";
    echo({0x12});
    // The string runs to the end of the reply without a 0 byte, which still counts as a good read.
    // A second read finds nothing and is short.
    EXPECT_EQ(f.GetString(), "\x12");
    EXPECT_TRUE(f.Ok());
    EXPECT_EQ(f.GetString(), "");
    EXPECT_FALSE(f.Ok()) << "a text with nothing left to read";
}

TEST_F(EchoFixture, BytesBeyond255ReadTheirRealValue) {
    TOXcFunc f;
    f.SetCommand1(sim::SimEcho::Interface);
    for (int i = 1; i < 510; ++i) f.AddByte(static_cast<uint8_t>(i));
    ASSERT_EQ(f.Execute(prot.get()), oxOk);
    ASSERT_EQ(f.ReplyLength(), 510);
    // Index 0 holds the interface byte, so index i holds the byte added for i, which is i modulo
    // 256. Index 510 is past the reply and reads 0.
    EXPECT_EQ(f.ByteAt(300), static_cast<uint8_t>(300));
    EXPECT_EQ(f.ByteAt(509), static_cast<uint8_t>(509));
    EXPECT_EQ(f.ByteAt(510), 0);
    f.SetReadPosition(508);
    EXPECT_EQ(f.GetWord(), (static_cast<uint8_t>(508) << 8) | static_cast<uint8_t>(509));
}

TEST_F(EchoFixture, AStringWithoutTerminatorStopsAtTheEndOfTheReply) {
    TOXcFunc f;
    f.SetCommand1(sim::SimEcho::Interface);
    f.AddByte('x');
    f.AddByte('y');
    ASSERT_EQ(f.Execute(prot.get()), oxOk);
    EXPECT_EQ(f.GetString(), "xy");
    // The string stops at the end of the reply, at position 3, with no terminator consumed.
    EXPECT_EQ(f.ReadPosition(), 3);
}

TEST(OXcFunc, ScramblesFromByteTwoAndIsItsOwnInverse) {
    TOXcFunc f;
    f.SetCommand(120, 81);
    for (uint8_t b : {0x00, 0x00, 0x00, 0x00, 0x41, 0x42}) f.AddByte(b);
    TEncrypt key("ABCDEFGH");
    // The two command bytes stay as they are, and bytes from index 2 on are XORed with the key's
    // keystream. The zero bytes therefore come out as the keystream itself.
    f.EncryptRequest(&key);
    // Keystream of "ABCDEFGH": 89 89 89 89 FA FA ...
    EXPECT_EQ(Request(f), (Bytes{120, 81, 0x89, 0x89, 0x89, 0x89, 0x41 ^ 0xFA, 0x42 ^ 0xFA}));
    // Applying the same key again undoes the XOR and restores the original request.
    f.EncryptRequest(&key);
    EXPECT_EQ(Request(f), (Bytes{120, 81, 0, 0, 0, 0, 0x41, 0x42}));
    // A key of eight spaces and a null key each leave the request unchanged.
    TEncrypt off("        ");
    f.EncryptRequest(&off);
    EXPECT_EQ(Request(f), (Bytes{120, 81, 0, 0, 0, 0, 0x41, 0x42}));
    f.EncryptRequest(nullptr);
    EXPECT_EQ(Request(f), (Bytes{120, 81, 0, 0, 0, 0, 0x41, 0x42}));
}

}  // namespace
}  // namespace ryvorn
