// SPDX-License-Identifier: MIT
// Each way a controller or a line can fail is named in the tool's one-line error, so an
// engineer on site knows whether to look at the cable, the address or the controller.
#include <gtest/gtest.h>

#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

struct FaultCase {
    const char* Fault;   // the simulator's fault for the next replies
    bool Serial;         // the link the case runs on
    std::string Reason;  // the reason the tool names
};

std::vector<std::string> Link(const SimProcess& sim, bool serial) {
    return serial ? sim.SerialOptions() : sim.UdpOptions();
}

TEST(FaultReasonE2E, EachFaultGivesItsOwnReasonInRawAndIdentify) {
    SimProcess sim({}, false);
    ASSERT_TRUE(sim.Ready()) << "ryvorn-sim did not start";
    const FaultCase cases[] = {
        {"silence", true, "no reply within 200 ms"},
        {"badsum", true, "bad checksum"},
        {"wrongaddr", true, "reply from another address"},
        {"badescape", true, "bad framing"},
        {"empty", true, "bad framing"},
        {"oversize 515", true, "reply too long"},
        {"notready 60", true, "controller not ready after 50 resends"},
        {"silence", false, "no reply within 1000 ms"},
        {"short 2", false, "bad framing"},
        {"oversize 510", false, "reply too long"},
        {"notready 60", false, "controller not ready after 50 resends"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(std::string(c.Fault) + (c.Serial ? " on the pty" : " on UDP"));
        // Every reply of the request fails the same way: "*" keeps the fault on.
        ASSERT_TRUE(sim.Command(std::string("fault ") + c.Fault + " *"));
        auto r = RunCli(With(Link(sim, c.Serial), {"raw", "5D"}));
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Err, std::string("ryvorn-cli: raw: request failed: result 1 (no valid reply: ") +
                             c.Reason + ")\n");

        // Identification asks with its own 500 ms time-out.
        const std::string reason = c.Reason.rfind("no reply", 0) == 0 ? "no reply within 500 ms" : c.Reason;
        r = RunCli(With(Link(sim, c.Serial), {"identify"}));
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_NE(r.Err.find("Communication error (" + reason + ")"), std::string::npos) << r.Err;
        ASSERT_TRUE(sim.Command("clear"));
    }
    // A good request after all of them: the line was reset, not left broken.
    const auto r = RunCli(With(Link(sim, true), {"raw", "5D"}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
}

}  // namespace
}  // namespace ryvorn::testing
