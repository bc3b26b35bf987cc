// SPDX-License-Identifier: MIT
#include "base/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace ryvorn {
namespace {

// The sink runs outside the facade's lock: a sink that logs again does not deadlock.
TEST(Log, ASinkMayLogAgainAndTakeItsOwnLock) {
    std::mutex sinkLock;
    std::vector<std::string> lines;
    SetLogSink([&](const std::string& line) {
        if (line == "outer") LogDebug("inner");
        std::lock_guard lock(sinkLock);
        lines.push_back(line);
    });
    LogDebug("outer");
    std::thread other([] { LogDebug("other"); });
    other.join();
    SetLogSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"inner", "outer", "other"}));
}

}  // namespace
}  // namespace ryvorn
