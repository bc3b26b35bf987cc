// SPDX-License-Identifier: MIT
// The Config module's requests and replies as exact bytes, and the outcome of each.
#include "device/modules/config_module.h"

#include <gtest/gtest.h>

#include "device/sbc_device.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn {
namespace {

using testing::Bytes;
using testing::Join;
using O = TConfigOutcome;

// Members initialise in declaration order, and this order relies on it: reply comes before the
// link whose responder reads it, the link before device, which takes link.Prot, and device before
// config, which is taken from it.
struct ConfigModuleTest : ::testing::Test {
    std::optional<Bytes> reply;
    // Every exchange answers with the current reply, whatever was sent, so a test sets reply
    // before each call.
    testing::ScriptedLink link{[this](int32_t, const Bytes&) { return reply; }};
    TOxSbcDevice device{0, link.Prot.get()};
    TOxSbcConfigModule& config = ryvorn::ConfigModule(device);

    // Drains all recorded requests and returns the last, or empty Bytes if the call sent none, so
    // each check sees only the latest call's request.
    Bytes Sent() {
        auto requests = link.Protocol->TakeRequests();
        return requests.empty() ? Bytes{} : requests.back();
    }
};

// Wraps node numbers as a TConfigPath. As the heads in these tests show, each number goes out as
// one byte after the two command bytes.
TConfigPath Path(std::initializer_list<uint8_t> p) { return TConfigPath{std::vector<uint8_t>(p)}; }

TEST_F(ConfigModuleTest, AvailabilityOnlyFromU) {
    // Availability returns whether any reply came, and Available whether it was exactly the single
    // byte 'U'. 'X', 'S' and a doubled 'U' are answered but not available, and no reply gives
    // false for both.
    for (const auto& [answer, available, answered] :
         std::vector<std::tuple<std::optional<Bytes>, bool, bool>>{{Bytes{'U'}, true, true},
                                                                   {Bytes{'X'}, false, true},
                                                                   {Bytes{'S'}, false, true},
                                                                   {Bytes{'U', 'U'}, false, true},
                                                                   {std::nullopt, false, false}}) {
        reply = answer;
        EXPECT_EQ(config.Availability(), answered);
        EXPECT_EQ(Sent(), (Bytes{0xB4, 0x00}));
        EXPECT_EQ(config.Available(), available);
    }
}

TEST_F(ConfigModuleTest, DiscoverNode) {
    TSbcConfigDiscover d;
    d.Path = Path({1, 3});
    // The request is 0xB4 0x01 then the path bytes 1 and 3. A good reply echoes it and adds the
    // node count, the property count and a zero-ended name, so {2, 5, 'N', 'e', 't', 0} gives 2, 5
    // and "Net".
    const Bytes head{0xB4, 0x01, 0x01, 0x03};
    const struct {
        std::optional<Bytes> Reply;
        O Outcome;
        uint8_t Nodes, Properties;
        std::string Name;
    } cases[] = {
        {Join({head, {2, 5, 'N', 'e', 't', 0}}), O::Accepted, 2, 5, "Net"},
        {Join({head, {0, 0, 0}}), O::Accepted, 0, 0, ""},
        {Join({head, {2, 5}}), O::Refused, 0, 0, "ERROR"},                              // too short
        {Join({{0xB4, 0x01, 0x01, 0x04}, {2, 5, 'N', 0}}), O::Refused, 0, 0, "ERROR"},  // another node's
        {Join({head, {2, 5, 'N', 'e', 't'}}), O::Refused, 0, 0, "ERROR"},               // the name never ends
        {Bytes{'X'}, O::Refused, 0, 0, "ERROR"},
        {std::nullopt, O::NoAnswer, 0, 0, "ERROR"},
    };
    // d is reused across cases, and each failure overwrites it with zero counts and the name ERROR
    // instead of keeping the previous result.
    for (const auto& c : cases) {
        reply = c.Reply;
        EXPECT_EQ(config.DiscoverNode(d), c.Outcome);
        EXPECT_EQ(Sent(), head);
        // The last time-out set during each call is 500, whatever the outcome.
        EXPECT_EQ(link.Protocol->TakeTimeouts().back(), 500);
        EXPECT_EQ(d.NodeCount, c.Nodes);
        EXPECT_EQ(d.PropertyCount, c.Properties);
        EXPECT_EQ(d.Name, c.Name);
    }
}

TEST_F(ConfigModuleTest, DiscoverProperty) {
    TSbcConfigPropertyInfo info;
    info.Path = Path({1});
    info.Number = 2;
    // Request 0xB4 0x02, path byte 1, property number 2.
    const Bytes head{0xB4, 0x02, 0x01, 0x02};
    // min -1, max 1 (or 40), attribute 0x2003, format 0x0082.
    const Bytes words{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0x20, 0x03, 0x00, 0x82};
    const Bytes words40{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 40, 0x20, 0x03, 0x00, 0x82};

    // Class 1: after the class byte and the four words come a zero-ended name and a zero-ended
    // unit.
    reply = Join({head, {1}, words, {'W', 0, 'k', 'g', 0}});
    EXPECT_EQ(config.DiscoverProperty(info), O::Accepted);
    EXPECT_EQ(Sent(), head);
    EXPECT_EQ(info.Class, 1);
    EXPECT_EQ(info.Min, -1);
    EXPECT_EQ(info.Max, 1);
    EXPECT_EQ(info.Attribute, 0x2003);
    EXPECT_EQ(info.Format, 0x0082);
    EXPECT_EQ(info.Name, "W");
    EXPECT_EQ(info.Unit, "kg");

    // Class 2: a name followed by zero-ended choices. Both accepted list replies carry max + 1
    // choices, two here and 41 in the long list.
    reply = Join({head, {2}, words, {'L', 0, 'o', 'f', 'f', 0, 'o', 'n', 0}});
    EXPECT_EQ(config.DiscoverProperty(info), O::Accepted);
    EXPECT_EQ(info.Unit, "");  // cleared before parsing
    EXPECT_EQ(info.Items, (std::vector<std::string>{"off", "on"}));

    // At most 32 choices are kept of a longer list.
    Bytes many = Join({head, {2}, words40, {'L', 0}});
    // Appends 41 one-letter choices for i from 0 to 40, letters cycling through a to z, each ended
    // by 0.
    for (int i = 0; i <= 40; ++i) many.insert(many.end(), {static_cast<uint8_t>('a' + i % 26), 0});
    reply = many;
    EXPECT_EQ(config.DiscoverProperty(info), O::Accepted);
    EXPECT_EQ(info.Items.size(), 32u);

    // Refused: one choice where the earlier case gave two, nothing after the words, and an echo
    // naming property 3 instead of 2.
    for (const Bytes& bad : {Join({head, {2}, words, {'L', 0, 'o', 'f', 'f', 0}}),  // a choice missing
                             Join({head, {1}, words}),                              // too short
                             Join({{0xB4, 0x02, 0x01, 0x03}, {1}, words, {'W', 0, 0}})}) {
        reply = bad;
        EXPECT_EQ(config.DiscoverProperty(info), O::Refused);
    }
    // A class this system does not know is still a description.
    reply = Join({head, {7}, words, {'Q', 0}});
    EXPECT_EQ(config.DiscoverProperty(info), O::Accepted);
    EXPECT_EQ(info.Class, 7);
    reply = std::nullopt;
    // No reply at all gives NoAnswer rather than Refused.
    EXPECT_EQ(config.DiscoverProperty(info), O::NoAnswer);
}

TEST_F(ConfigModuleTest, ReadValue) {
    TSbcConfigPropertyGet get;
    get.Path = Path({1, 2});
    const Bytes head{0xB4, 0x03, 0x01, 0x02};
    // Status byte 1, then the value 00 00 04 E2, read big-endian as 1250.
    reply = Join({head, {1, 0, 0, 0x04, 0xE2}});
    EXPECT_EQ(config.ReadValue(get), O::Accepted);
    EXPECT_EQ(Sent(), head);
    EXPECT_EQ(get.Status, 1);
    EXPECT_EQ(get.Value, 1250);
    // Refused: a value one byte short, one byte too long, and an echo of path 1, 3 instead of 1,
    // 2.
    for (const Bytes& bad : {Join({head, {1, 0, 0, 0x04}}), Join({head, {1, 0, 0, 0x04, 0xE2, 0}}),
                             Join({{0xB4, 0x03, 0x01, 0x03}, {1, 0, 0, 0x04, 0xE2}})}) {
        reply = bad;
        EXPECT_EQ(config.ReadValue(get), O::Refused);
        EXPECT_EQ(get.Value, 1250);  // kept from the last good read
    }
    // With IsText set, the bytes after the status are read as a zero-ended text instead of a
    // 32-bit value.
    get.IsText = true;
    reply = Join({head, {3, 'a', 'b', 0}});
    EXPECT_EQ(config.ReadValue(get), O::Accepted);
    EXPECT_EQ(get.Status, 3);
    EXPECT_EQ(get.Text, "ab");
    // The reply's end ends a text without a zero as well.
    reply = Join({head, {1, 'x', 'y', 'z'}});
    EXPECT_EQ(config.ReadValue(get), O::Accepted);
    EXPECT_EQ(get.Text, "xyz");
    // A status with no text bytes after it is refused.
    reply = Join({head, {3}});
    EXPECT_EQ(config.ReadValue(get), O::Refused);
}

TEST_F(ConfigModuleTest, WriteValueBothForms) {
    TSbcConfigPropertySet set;
    set.Path = Path({1, 2});
    set.IsText = true;
    set.Text = "abc";
    // Request: 0xB4 0x04, the path, a 0 byte, then the text with its ending zero; the acknowledged
    // form differs only in 0x05. The reply echoes the request and adds a result byte and,
    // optionally, a zero-ended message.
    const Bytes plain{0xB4, 0x04, 0x01, 0x02, 0x00, 'a', 'b', 'c', 0x00};
    const Bytes acknowledged{0xB4, 0x05, 0x01, 0x02, 0x00, 'a', 'b', 'c', 0x00};
    // In the plain form only result 1 is accepted, while 2 and 0 are refused; in the acknowledged
    // form 0 and 1 both accept. A refusal with no message gets "Unspecified write error", and no
    // reply gets "Unspecified communication error".
    const struct {
        bool Acknowledged;
        std::optional<Bytes> Reply;
        O Outcome;
        std::string Message;
    } cases[] = {
        {false, Join({plain, {1}}), O::Accepted, ""},
        {false, Join({plain, {1, 'S', 'e', 't', 0}}), O::Accepted, "Set"},
        {false, Join({plain, {2, 'L', 'o', 'c', 'k', 'e', 'd', 0}}), O::Refused, "Locked"},
        {false, Join({plain, {2}}), O::Refused, "Unspecified write error"},
        {false, Join({plain, {0}}), O::Refused, "Unspecified write error"},  // never 0 in this form
        {false, Join({{0xB4, 0x04, 0x01, 0x02, 0x00, 'a', 'b', 'd', 0x00}, {1}}), O::Refused,
         "Unspecified write error"},                            // another text came back
        {false, plain, O::Refused, "Unspecified write error"},  // no accepted byte
        {false, std::nullopt, O::NoAnswer, "Unspecified communication error"},
        {true, Join({acknowledged, {0}}), O::Accepted, ""},
        {true, Join({acknowledged, {1}}), O::Accepted, ""},
        {true, Join({acknowledged, {2, 'N', 'o', 0}}), O::Refused, "No"},
    };
    // set is reused, and the accepted acknowledged cases after the NoAnswer case expect an empty
    // Message, so an accepted call clears the message left by the call before.
    for (const auto& c : cases) {
        reply = c.Reply;
        EXPECT_EQ(config.WriteValue(set, c.Acknowledged), c.Outcome);
        EXPECT_EQ(Sent(), c.Acknowledged ? acknowledged : plain);
        EXPECT_EQ(set.Accepted, c.Outcome == O::Accepted);
        EXPECT_EQ(set.Message, c.Message);
    }
    // A value goes as 32 bits and must come back the same.
    set.IsText = false;
    set.Value = -2;
    // -2 goes out as the 32-bit word FF FF FF FE after the 0 byte.
    const Bytes value{0xB4, 0x04, 0x01, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFE};
    reply = Join({value, {1}});
    EXPECT_EQ(config.WriteValue(set, false), O::Accepted);
    EXPECT_EQ(Sent(), value);
    // The echo ends in FD, which reads as -3, not the -2 that was sent, so the write is refused.
    reply = Join({{0xB4, 0x04, 0x01, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFD}, {1}});
    EXPECT_EQ(config.WriteValue(set, false), O::Refused);
}

TEST_F(ConfigModuleTest, WorkerFlagsServeTheRecords) {
    // Process serves the flags set here. The discovery reply holds the echo B4 01 01, no child
    // nodes, one property and the name R, which lands in Snapshot().Discover.
    config.SetDiscoverPath(Path({1}));
    config.DiscoverNodeRequest = true;
    reply = Bytes{0xB4, 0x01, 0x01, 0x00, 0x01, 'R', 0};
    config.Process();
    EXPECT_EQ(config.Snapshot().Discover.Name, "R");
    // Cleared by hand so the next Process run serves only the availability request against the 'U'
    // reply.
    config.DiscoverNodeRequest = false;
    config.AvailabilityRequest = true;
    reply = Bytes{'U'};
    config.Process();
    EXPECT_FALSE(config.AvailabilityRequest);  // cleared once answered
    EXPECT_TRUE(config.Available());
    config.ReadValueRequest = true;
    // CancelRequests clears the pending read flag.
    config.CancelRequests();
    EXPECT_FALSE(config.ReadValueRequest);
}

}  // namespace
}  // namespace ryvorn
