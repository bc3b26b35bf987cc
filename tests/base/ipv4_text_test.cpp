// SPDX-License-Identifier: MIT
#include "base/ipv4_text.h"

#include <gtest/gtest.h>

namespace ryvorn {
namespace {

// Every text that is refused says why; an accepted one comes back the same when formatted.
TEST(Ipv4Text, OnlyFourDecimalPartsOf0To255AreAnAddress) {
    // An empty Address means the text is refused; Problem is the exact reason, and it is empty
    // when the text is accepted.
    struct Case {
        const char* Text;
        std::optional<uint32_t> Address;
        const char* Problem;
    };
    // A part too long for any integer is still reported as above 255, while a sign, a blank or a
    // letter makes it not a decimal number; "0" is accepted, but "010" and "00" are refused for
    // their leading zero.
    const Case cases[] = {
        {"192.168.0.1", 0xC0A80001, ""},
        {"0.0.0.0", 0, ""},
        {"255.255.255.255", 0xFFFFFFFF, ""},
        {"127.0.0.2", 0x7F000002, ""},
        {"10.1.2.4", 0x0A010204, ""},
        {"10.1", std::nullopt, "it has 2 parts, not 4"},
        {"10", std::nullopt, "it has 1 part, not 4"},
        {"1.2.3.4.5", std::nullopt, "it has 5 parts, not 4"},
        {"256.1.1.1", std::nullopt, "part 1 is above 255"},
        {"1.2.3.1000", std::nullopt, "part 4 is above 255"},
        {"1.2.3.99999999999999999999", std::nullopt, "part 4 is above 255"},
        {"1.2.3.-4", std::nullopt, "part 4 (\"-4\") is not a decimal number"},
        {"", std::nullopt, "it is empty"},
        {"1..2.3", std::nullopt, "part 2 is empty"},
        {"1.2.3.", std::nullopt, "part 4 is empty"},
        {" 1.2.3.4", std::nullopt, "part 1 (\" 1\") is not a decimal number"},
        {"1.2.3.4 ", std::nullopt, "part 4 (\"4 \") is not a decimal number"},
        {"1.2.3.4x", std::nullopt, "part 4 (\"4x\") is not a decimal number"},
        {"a.b.c.d", std::nullopt, "part 1 (\"a\") is not a decimal number"},
        {"1.2.+3.4", std::nullopt, "part 3 (\"+3\") is not a decimal number"},
        {"010.1.2.3", std::nullopt, "part 1 (\"010\") has a leading zero"},
        {"10.1.2.00", std::nullopt, "part 4 (\"00\") has a leading zero"},
    };
    for (const Case& c : cases) {
        // The problem starts as "stale", so an accepted text must clear it to empty instead of
        // leaving the old text in place.
        std::string problem = "stale";
        EXPECT_EQ(ParseIpv4(c.Text, problem), c.Address) << '"' << c.Text << '"';
        EXPECT_EQ(problem, c.Problem) << '"' << c.Text << '"';
        // The one-argument form must give the same address as the form that also reports the
        // problem.
        EXPECT_EQ(ParseIpv4(c.Text), c.Address) << '"' << c.Text << '"';
        // Only accepted texts are formatted back, and each must come back character for character.
        if (c.Address) {
            EXPECT_EQ(FormatIpv4(*c.Address), c.Text);
        }
    }
}

TEST(Ipv4Text, TheMessageNamesTheField) {
    // The message wraps the parse reason with the field name and the quoted text; a valid address
    // gives an empty message.
    EXPECT_EQ(Ipv4FieldProblem("IP Address", "10.1"),
              "IP Address: \"10.1\" is not an IPv4 address (it has 2 parts, not 4)");
    EXPECT_EQ(Ipv4FieldProblem("IP Address", "10.1.2.3"), "");
}

}  // namespace
}  // namespace ryvorn
