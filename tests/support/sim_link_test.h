// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/sim_process.h"

namespace ryvorn::testing {

// A test run twice, over the simulator's pty (parameter true) and over UDP, against a
// simulator of its own that does not log, with a scratch folder named after the test
// ("NAME-pty-PID", "NAME-udp-PID") made before and removed after it. Instantiate with
// INSTANTIATE_TEST_SUITE_P(PtyAndUdp, SUITE, ::testing::Values(true, false), ...).
class SimLinkTest : public ::testing::TestWithParam<bool> {
  protected:
    explicit SimLinkTest(const std::string& name)
        : dir(std::filesystem::path(::testing::TempDir()) /
              (name + (GetParam() ? "-pty-" : "-udp-") + std::to_string(::getpid()))) {}

    void SetUp() override {
        ASSERT_TRUE(sim.Ready());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::vector<std::string> Link() const { return GetParam() ? sim.SerialOptions() : sim.UdpOptions(); }
    // ryvorn-cli over the link with the command line.
    RunResult Cli(const std::vector<std::string>& command) {
        std::vector<std::string> arguments = Link();
        arguments.insert(arguments.end(), command.begin(), command.end());
        return RunCli(arguments);
    }

    SimProcess sim{{}, false};
    std::filesystem::path dir;
};

}  // namespace ryvorn::testing
