// SPDX-License-Identifier: MIT
// The Scope module's requests and replies as exact bytes.
#include "device/modules/scope_module.h"

#include <gtest/gtest.h>

#include "device/sbc_device.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn {
namespace {

using testing::Bytes;
using testing::Join;

// Every request gets `reply` as its answer whatever it asks, and std::nullopt stands for a silent
// controller; `updates` records the flag each OnUpdate call reports, in order.
struct ScopeModuleTest : ::testing::Test {
    std::optional<Bytes> reply;
    testing::ScriptedLink link{[this](int32_t, const Bytes&) { return reply; }};
    TOxSbcDevice device{0, link.Prot.get()};
    TOxSbcScopeModule& scope = ScopeModule(device);
    std::vector<uint8_t> updates;

    ScopeModuleTest() {
        scope.OnUpdate = [this](TOxModule&, uint8_t f) { updates.push_back(f); };
    }
    // Takes and clears every recorded request but returns only the last one, or empty Bytes when
    // nothing was sent, so each check sees just the latest call.
    Bytes Sent() {
        auto requests = link.Protocol->TakeRequests();
        return requests.empty() ? Bytes{} : requests.back();
    }
    // Information with 8-byte records (two channels).
    void KnowSampleSize(uint8_t size) {
        // The long 22-byte Information reply: the byte after index 8 is the sample size, 0x07D0
        // gives a buffer of 2000, and the last four bytes 0x03E8 give SampPerSec 1000.
        reply = Bytes{50, 5, 0, 0, 0, 0, 0, 0, 0, size, 0, 0, 0x07, 0xD0, 0, 0, 0, 0, 0, 0, 0x03, 0xE8};
        ASSERT_TRUE(scope.ReadInformation());
    }
};

// Availability returns whether any answer came. Only 'U' makes the scope available; any other
// answer means NotPresent, and silence means CommunicationError.
TEST_F(ScopeModuleTest, AvailabilityOnlyFromU) {
    const struct {
        std::optional<Bytes> Reply;
        bool Answered, Available;
        TOxModuleStatus Status;
    } cases[] = {
        {Bytes{'U'}, true, true, TOxModuleStatus::Ok},
        {Bytes{'X'}, true, false, TOxModuleStatus::NotPresent},
        {Bytes{'S'}, true, false, TOxModuleStatus::NotPresent},
        {std::nullopt, false, false, TOxModuleStatus::CommunicationError},
    };
    for (const auto& c : cases) {
        reply = c.Reply;
        EXPECT_EQ(scope.Availability(), c.Answered);
        EXPECT_EQ(Sent(), (Bytes{50, 0}));
        EXPECT_EQ(scope.Available(), c.Available);
        EXPECT_EQ(scope.Status(), c.Status);
    }
    // Each attempt, the silent one included, reports flag 1 once.
    EXPECT_EQ(updates, (std::vector<uint8_t>{1, 1, 1, 1}));
}

TEST_F(ScopeModuleTest, SettingsAndChannelsBothWays) {
    // Settings are four 16-bit big-endian words and two signed 32-bit ones: 0x000003E8 is 1000 and
    // 0xFFFFFF38 is -200.
    reply = Bytes{50, 1, 0, 10, 0, 1, 0, 2, 0, 3, 0, 0, 0x03, 0xE8, 0xFF, 0xFF, 0xFF, 0x38};
    ASSERT_TRUE(scope.ReadSettings());
    EXPECT_EQ(Sent(), (Bytes{50, 1}));
    EXPECT_EQ(scope.Snapshot().Settings, (TScopeSettings{10, 1, 2, 3, 1000, -200}));

    reply = Bytes{'U'};
    scope.StoreSettings({20, 0, 0, 1, 500, -500});
    ASSERT_TRUE(scope.WriteSettings());
    // Written back in the same layout: 500 becomes 0x01F4 and -500 becomes 0xFFFFFE0C.
    EXPECT_EQ(Sent(), (Bytes{50, 1, 0, 20, 0, 0, 0, 0, 0, 1, 0, 0, 0x01, 0xF4, 0xFF, 0xFF, 0xFE, 0x0C}));
    EXPECT_EQ(scope.Status(), TOxModuleStatus::Ok);

    scope.StoreChannels({0x0397, 0x0105, 0, 0, 0, 0, 0, 0, 0, 0x0201});
    ASSERT_TRUE(scope.WriteChannels());
    // Ten channel words go out big-endian after the two header bytes, making 20 data bytes:
    // 0x0397, 0x0105, eight zero words, then 0x0201.
    EXPECT_EQ(Sent(), Join({{50, 2, 0x03, 0x97, 0x01, 0x05}, Bytes(14, 0), {0x02, 0x01}}));

    reply = Join({{50, 2, 0x01, 0x05}, Bytes(18, 0)});
    ASSERT_TRUE(scope.ReadChannels());
    EXPECT_EQ(scope.Snapshot().Channels[0], 0x0105);
    // 19 data bytes where 20 are needed: the read fails with DataError instead of filling channels
    // partly.
    reply = Join({{50, 2}, Bytes(19, 0)});  // a descriptor short
    scope.ReadChannels();
    EXPECT_EQ(scope.Status(), TOxModuleStatus::DataError);

    // Start and stop: the first word is always FFFF.
    reply = Bytes{'U'};
    scope.StoreControl(ScopeStart + ScopeStartTriggered);
    ASSERT_TRUE(scope.WriteControl());
    // The second word carries the control value big-endian, so these three writes differ only in
    // bytes 4 and 5.
    EXPECT_EQ(Sent(), (Bytes{50, 3, 0xFF, 0xFF, 0x30, 0x00}));
    scope.StoreControl(ScopeStart + ScopeStartFree);
    scope.WriteControl();
    EXPECT_EQ(Sent(), (Bytes{50, 3, 0xFF, 0xFF, 0xA0, 0x00}));
    scope.StoreControl(ScopeStop);
    scope.WriteControl();
    EXPECT_EQ(Sent(), (Bytes{50, 3, 0xFF, 0xFF, 0x00, 0x00}));
    // One flag per operation in call order: settings read 24, settings write 25, channel write 27,
    // both channel reads 26 (the failed one too), and 11 for each control write.
    EXPECT_EQ(updates, (std::vector<uint8_t>{24, 25, 27, 26, 26, 11, 11, 11}));
}

TEST_F(ScopeModuleTest, InformationShortFormKeepsSampPerSec) {
    KnowSampleSize(8);
    EXPECT_EQ(Sent(), (Bytes{50, 5}));
    EXPECT_EQ(scope.Snapshot().Info.SampPerSec, 1000u);
    reply = Bytes{50, 5, 0x20, 0, 0, 1, 0, 2, 0, 12, 0, 0, 0x07, 0xD0, 0, 0, 0, 9};
    ASSERT_TRUE(scope.ReadInformation());
    const TScopeInfo i = scope.Snapshot().Info;
    EXPECT_EQ(i.Status, 0x2000);
    EXPECT_EQ(i.First, 1);
    EXPECT_EQ(i.Avail, 2);
    EXPECT_EQ(i.SampleSize, 12);
    EXPECT_EQ(i.BufferSize, 2000u);
    EXPECT_EQ(i.SampleCount, 9u);
    EXPECT_EQ(i.SampPerSec, 1000u);
    // Only 18 and 22 bytes are valid lengths; these odd lengths fail, and the SampleSize of 12
    // from the last good reply stays.
    for (size_t length : {17u, 19u, 21u, 23u}) {
        reply = Join({{50, 5}, Bytes(length - 2, 0)});
        scope.ReadInformation();
        EXPECT_EQ(scope.Status(), TOxModuleStatus::DataError) << length;
        EXPECT_EQ(scope.Snapshot().Info.SampleSize, 12);
    }
}

TEST_F(ScopeModuleTest, BufferReadsFollowTheReturnedPosition) {
    KnowSampleSize(8);
    // The 10-byte head holds a position word (2), a count word (2) and the status word 0x2000; 2
    // samples of 8 bytes give 16 data bytes.
    reply = Join({{50, 4, 0, 2, 0, 2, 0x20, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}});
    ASSERT_TRUE(scope.ReadBuffer());
    EXPECT_EQ(Sent(), (Bytes{50, 4, 0, 0, 0, 0}));
    TScopeBufferState b = scope.TakeBuffer();
    EXPECT_EQ(b.Count, 2);
    EXPECT_EQ(b.StatusWord, 0x2000);
    EXPECT_EQ(b.Data.size(), 16u);
    EXPECT_EQ(b.Data[15], 4);

    // One byte too many: a communication failure, the read state stays where it was.
    reply = Join({{50, 4, 0, 3, 0, 1, 0x20, 0, 0, 0}, Bytes(9, 0)});
    scope.ReadBuffer();
    // The request repeats the position and count from the last good reply; a failed reply does not
    // move them.
    EXPECT_EQ(Sent(), (Bytes{50, 4, 0, 2, 0, 2}));
    EXPECT_EQ(scope.Status(), TOxModuleStatus::CommunicationError);
    reply = Join({{50, 4, 0, 3, 0, 1, 0x20, 0, 0, 0}, Bytes(7, 0)});  // one short
    scope.ReadBuffer();
    EXPECT_EQ(scope.Status(), TOxModuleStatus::CommunicationError);
    reply = Bytes{50, 4, 0, 2, 0, 0, 0x20, 0, 0};  // shorter than the head
    scope.ReadBuffer();
    EXPECT_EQ(scope.Status(), TOxModuleStatus::DataError);
    // Count 1 needs exactly 8 data bytes, so this reply is accepted; the next request then asks
    // from position 3 with count 1.
    reply = Join({{50, 4, 0, 3, 0, 1, 0x40, 0, 0, 0}, Bytes(8, 7)});
    ASSERT_TRUE(scope.ReadBuffer());
    EXPECT_EQ(Sent(), (Bytes{50, 4, 0, 2, 0, 2}));
    EXPECT_EQ(scope.Status(), TOxModuleStatus::Ok);
    scope.ReadBuffer();
    EXPECT_EQ(Sent(), (Bytes{50, 4, 0, 3, 0, 1}));
    // Six ReadBuffer calls, failed ones included, each report flag 4 once.
    EXPECT_EQ(std::count(updates.begin(), updates.end(), 4), 6);
}

// Process: the availability alone; then the flags in their order, each once, the buffer
// read every cycle until its owner stops it.
TEST_F(ScopeModuleTest, ProcessOrder) {
    reply = Bytes{'U'};
    scope.AvailabilityRequest = true;
    scope.ReadSettingsRequest = true;
    // While availability is pending, Process sends that request alone and leaves the other flags
    // set for the next Process.
    scope.Process();
    EXPECT_EQ(link.Protocol->TakeRequests(), (std::vector<Bytes>{{50, 0}}));
    EXPECT_FALSE(scope.AvailabilityRequest);
    reply = Bytes{'U'};
    scope.ReadInformationRequest = true;
    scope.WriteControlRequest = true;
    scope.WriteChannelsRequest = true;
    scope.ReadBufferRequest = true;
    scope.Process();
    const auto sent = link.Protocol->TakeRequests();
    // Order: settings read, channel write, control write, buffer read, information read.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], (Bytes{50, 1}));
    EXPECT_EQ(sent[1][1], 2);
    EXPECT_EQ(sent[2][1], 3);
    EXPECT_EQ(sent[3][1], 4);
    EXPECT_EQ(sent[4], (Bytes{50, 5}));
    scope.Process();
    // Only the buffer flag survives a Process; its position is still 0 because the 'U' reply was
    // no valid buffer reply.
    EXPECT_EQ(link.Protocol->TakeRequests(), (std::vector<Bytes>{{50, 4, 0, 0, 0, 0}}));
    scope.CancelRequests();
    scope.Process();
    EXPECT_TRUE(link.Protocol->TakeRequests().empty());
}

}  // namespace
}  // namespace ryvorn
