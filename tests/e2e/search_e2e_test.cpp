// SPDX-License-Identifier: MIT
// ryvorn-cli search against ryvorn-sim: the controllers of a serial bus and of a loopback
// network, each listed once with the device line the search dialog shows.
#include <gtest/gtest.h>

#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

// Serial nodes 1 and 3 on the pty; on UDP a second controller on 127.0.0.3, on the port
// of the first, both answering every broadcast twice.
struct SearchE2e : ::testing::Test {
    SimProcess sim{{"--address", "1", "--address", "3", "--udp", "127.0.0.3:0", "--broadcast-twice"}};
    void SetUp() override { ASSERT_TRUE(sim.Ready()); }
};

TEST_F(SearchE2e, SerialSearchListsExactlyTheSimulatedNodesOfTheRange) {
    const auto r = RunCli(With(sim.SerialOptions(), {"search", "--nodes", "0-5"}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "  1 I:0617 V:0205 Swad\n  3 I:0617 V:0205 Swad\n");
}

TEST_F(SearchE2e, UdpSearchListsEachControllerOnceThoughItAnswersTwice) {
    const auto r = RunCli(With(sim.UdpOptions(), {"search"}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "127.0.0.2 I:0617 V:0205 Swad\n127.0.0.3 I:0617 V:0205 Swad\n");
}

TEST_F(SearchE2e, NothingFoundOrABadRangeFailsWithOneLine) {
    const struct {
        const char* Nodes;
        int Exit;
        const char* Says;
    } cases[] = {
        {"4-6", 1, "ryvorn-cli: search: no controller answered on nodes 4-6\n"},
        {"6-4", 2, "ryvorn-cli: search: --nodes takes A-B with 0 <= A <= B <= 255, not '6-4'\n"},
        {"0-256", 2, "ryvorn-cli: search: --nodes takes A-B with 0 <= A <= B <= 255, not '0-256'\n"},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(With(sim.SerialOptions(), {"search", "--nodes", c.Nodes}));
        EXPECT_EQ(r.ExitCode, c.Exit) << c.Nodes;
        EXPECT_EQ(r.Err, c.Says);
        EXPECT_EQ(r.Out, "");
    }
}

}  // namespace
}  // namespace ryvorn::testing
