// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "base/ipv4_text.h"
#include "link/ip_address.h"
#include "link/serial_port_map.h"
#include "link/socket_inf.h"

namespace ryvorn {
namespace {

// Each case runs both ways, so ParseIpv4 and AddressToString must be exact inverses here, down to
// the all-zero and all-ones addresses.
TEST(Address, TextAndNumberBothWays) {
    struct Case {
        const char* text;
        uint32_t number;
    };
    const Case cases[] = {
        {"192.168.0.1", 0xC0A80001}, {"0.0.0.0", 0},           {"255.255.255.255", 0xFFFFFFFF},
        {"127.0.0.2", 0x7F000002},   {"10.1.2.4", 0x0A010204},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseIpv4(c.text), c.number) << c.text;
        EXPECT_EQ(AddressToString(c.number), c.text) << c.text;
    }
}

// Text that is no address ("10.1", "a.b.c.d") is refused: the table is tests/base/ipv4_text_test.cpp.
TEST(Address, ByteSwap) { EXPECT_EQ(htondw(0x01020304), 0x04030201u); }

// Each interface is an address and a mask; the broadcast keeps the masked bits and sets the rest,
// as in 0xC0A80114 under mask 0xFFFFFF00 giving 0xC0A801FF.
TEST(Address, BroadcastOfTheMatchingInterface) {
    const TSocketInf interfaces(std::vector<TSocket>{{0x7F000001, 0xFF000000}, {0xC0A80105, 0xFFFFFF00}});
    EXPECT_EQ(BroadCastAddress(0xC0A80114, interfaces), 0xC0A801FFu);  // 192.168.1.20 -> 192.168.1.255
    EXPECT_EQ(BroadCastAddress(0x7F000002, interfaces), 0x7FFFFFFFu);
    EXPECT_EQ(BroadCastAddress(0x0A000001, interfaces), 0x7FFFFFFFu);  // no match: the first interface
    // With no interface to match or fall back on, the result is 0xFFFF.
    EXPECT_EQ(BroadCastAddress(0x0A000001, TSocketInf(std::vector<TSocket>{})), 0xFFFFu);
}

TEST(Address, LocalInterfacesIncludeLoopbackAndSkipZero) {
    const TSocketInf interfaces(true);
    bool loopback = false;
    for (int i = 0; i < interfaces.Count(); ++i) {
        EXPECT_NE(interfaces.Item(i).Address, 0u);
        if (i > 0) {
            EXPECT_LE(interfaces.Item(i - 1).Address, interfaces.Item(i).Address);
        }
        loopback = loopback || interfaces.Item(i).Address == 0x7F000001;
    }
    EXPECT_TRUE(loopback);
}

TEST(SerialPortMap, DefaultNumberingAndOverrides) {
    // Entries are "number=path" split on commas, with spaces trimmed. "bad" has no '=', and
    // neither it nor the entries for 0 and 300 are expected to change any result.
    const auto map = SerialPortMap::FromText("7=/dev/pts/3, 8 = /dev/ttyUSB4,bad,0=/dev/x,300=/dev/y");
    struct Case {
        int port;
        const char* path;
    };
    // Default numbering: 1 to 99 give ttyS(n-1), 100 up give ttyUSB(n-100), and 200 up give
    // ttyACM(n-200), so 105 gives ttyUSB5. Port 0 has no device.
    const Case cases[] = {
        {1, "/dev/ttyS0"},     {99, "/dev/ttyS98"}, {100, "/dev/ttyUSB0"}, {105, "/dev/ttyUSB5"},
        {200, "/dev/ttyACM0"}, {7, "/dev/pts/3"},   {8, "/dev/ttyUSB4"},   {0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(map.DevicePath(c.port), c.path) << c.port;
    // PortNumber inverts the same rules and overrides: ttyUSB1 gives 101, ttyACM2 gives 202, and a
    // path matching nothing gives 0.
    EXPECT_EQ(map.PortNumber("/dev/pts/3"), 7);
    EXPECT_EQ(map.PortNumber("/dev/ttyUSB1"), 101);
    EXPECT_EQ(map.PortNumber("/dev/ttyACM2"), 202);
    EXPECT_EQ(map.PortNumber("/dev/null"), 0);
    EXPECT_EQ(SerialPortMap::PortName(12), "COM12");
}

}  // namespace
}  // namespace ryvorn
