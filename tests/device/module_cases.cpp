// SPDX-License-Identifier: MIT
#include "tests/device/module_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace ryvorn::testing {

namespace {

constexpr uint16_t DefaultTimeout = 200;  // the protocol thread's, as the scripted link keeps it

// Expected return when a case gives none: true when no replies are queued, else whether the last
// queued entry is a reply, so {reply, nullopt} gives false.
bool AnsweredByDefault(const ModuleCase& c) { return c.replies.empty() || c.replies.back().has_value(); }

}  // namespace

void RunModuleCases(ScriptedLink& link, ReplyQueue& queue, const std::vector<ModuleCase>& cases) {
    for (const ModuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device per case, so module status and handlers set in one case never reach the
        // next.
        TOxSbcDevice device(0, link.Prot.get());
        if (c.prepare) c.prepare(device);
        TOxModule& module = c.module(device);
        std::vector<uint8_t> updates;
        std::vector<int> progress;
        module.OnUpdate = [&](TOxModule& m, uint8_t function) {
            // Each update must come from the watched module before its code is recorded.
            EXPECT_EQ(&m, &module);
            updates.push_back(function);
        };
        // Only the function modules report progress; the system module has none to give.
        if (auto* function = dynamic_cast<TOxSbcModule*>(&module)) {
            function->OnProgress = [&](TOxModule&, int percent, const std::string&) {
                progress.push_back(percent);
            };
        }
        // Replaces whatever an earlier case left in the queue, so leftover replies cannot answer
        // this case's requests.
        queue.Replies.assign(c.replies.begin(), c.replies.end());
        EXPECT_EQ(c.operation(device), c.answered.value_or(AnsweredByDefault(c)));
        EXPECT_EQ(link.Protocol->TakeRequests(), c.requests);
        // Every request must carry the same time-out; with timeout 0 and three requests the
        // expected list is {200, 200, 200}.
        EXPECT_EQ(link.Protocol->TakeTimeouts(),
                  std::vector<uint16_t>(c.requests.size(), c.timeout ? c.timeout : DefaultTimeout));
        EXPECT_EQ(module.Status(), c.status) << module.LastFailureReason();
        EXPECT_EQ(updates, c.functions);
        // An empty list skips the check, so cases that name no percentages need not match the
        // reports.
        if (!c.progress.empty()) {
            EXPECT_EQ(progress, c.progress);
        }
        if (c.reason) {
            EXPECT_EQ(module.LastFailureReason(), *c.reason);
        }
        if (c.repliesUsedUp) {
            EXPECT_TRUE(queue.Replies.empty()) << "replies left over";
        }
        if (c.check) c.check(device);
    }
}

}  // namespace ryvorn::testing
