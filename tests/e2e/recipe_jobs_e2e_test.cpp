// SPDX-License-Identifier: MIT
// The recipe jobs driven by the worker thread against ryvorn-sim over a pty and UDP, with a
// passphrase on both sides: write and save, read, verify, load from flash, and a busy
// controller that ends the write through the job's time-out.
#include <gtest/gtest.h>

#include <mutex>

#include "device/main_thread_invoker.h"
#include "device/modules/recipe_module.h"
#include "device/sbc_device.h"
#include "device/sbc_thread.h"
#include "link/encrypt.h"
#include "link/link_factory.h"
#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

using namespace std::chrono_literals;

struct RecipeJobsE2E : ::testing::TestWithParam<bool> {
    SimProcess sim{{}, false};
    TEncrypt scrambler{"PEPPER"};
    std::unique_ptr<TLink> link;
    TQueueInvoker invoker;
    std::unique_ptr<TOxSbcDevice> device;
    std::unique_ptr<TSbcThread> worker;
    std::mutex mutex;
    int failedState = -1;  // under mutex

    void SetUp() override {
        ASSERT_TRUE(sim.Ready());
        ASSERT_EQ(RunCli(With(Link(), {"passphrase", "PEPPER", "--yes"})).ExitCode, 0);
        LinkSettings settings;
        if (GetParam()) {
            settings.SerialPath = sim.PtyPath();
        } else {
            settings.Type = LinkSettings::Layer::Udp;
            settings.UdpHost = sim.UdpHost();
            settings.RemotePort = static_cast<uint16_t>(std::stoi(sim.UdpPort()));
        }
        std::string error;
        link = OpenLink(settings, error);
        ASSERT_TRUE(link) << error;
        device = std::make_unique<TOxSbcDevice>(link->Address(), link->Prot());
        device->SetEncrypt(&scrambler);
        device->SetOnIdentified([](TOxSbcDevice& d) { d.SetIdentifyNeeded(false); });
        device->SetOnJobTimeout([this](TOxSbcDevice&, int, uint8_t state) {
            std::lock_guard lock(mutex);
            failedState = state;
        });
        device->SetOnJobStateChange([this](TOxSbcDevice&) { invoker.Wake(); });
        worker = std::make_unique<TSbcThread>(invoker);
        worker->SetDevice(device.get());
        device->SetActive(true);
        worker->Pause(false);
    }
    void TearDown() override {
        if (worker) worker->Stop();
    }
    std::vector<std::string> Link() const { return GetParam() ? sim.SerialOptions() : sim.UdpOptions(); }

    // Starts a job and waits for its end; the state it failed in, or -1.
    int Run(const std::function<bool(TOxSbcDevice&)>& start) {
        {
            std::lock_guard lock(mutex);
            failedState = -1;
        }
        EXPECT_TRUE(start(*device));
        EXPECT_TRUE(invoker.WaitServing([&] { return device->JobState() == 0; },
                                        std::chrono::steady_clock::now() + 60s));
        std::lock_guard lock(mutex);
        return failedState;
    }
    // The recipe record, read with the worker parked.
    TSbcRecipe Record() {
        worker->Pause(true);
        TSbcRecipe recipe = device->Recipe().Snapshot();
        worker->Pause(false);
        return recipe;
    }
    void SetValues(std::vector<int32_t> values) {
        worker->Pause(true);
        device->Recipe().SetRecipe({2, 0, std::move(values)});
        worker->Pause(false);
    }
};

INSTANTIATE_TEST_SUITE_P(PtyAndUdp, RecipeJobsE2E, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pty" : "Udp"; });

TEST_P(RecipeJobsE2E, WriteSaveReadVerifyAndLoadFromFlash) {
    const std::vector<int32_t> values{12500, -1, INT32_MIN, INT32_MAX, 0, 7};
    SetValues(values);
    ASSERT_EQ(Run([](TOxSbcDevice& d) { return d.StartRecipeWriteSave(2, 1); }), -1);
    EXPECT_EQ(sim.Query("recipe get 2"), "values 6 12500 -1 -2147483648 2147483647 0 7");

    ASSERT_EQ(Run([](TOxSbcDevice& d) { return d.StartRecipeRead(2); }), -1);
    EXPECT_EQ(Record().Values, values);
    ASSERT_EQ(Run([](TOxSbcDevice& d) { return d.StartRecipeVerify(2); }), -1);
    EXPECT_TRUE(device->Recipe().VerifyResult().Equal);

    // Working memory changed behind the tool's back; the flash slot still holds the recipe.
    SetValues({1, 2});
    ASSERT_EQ(Run([](TOxSbcDevice& d) { return d.StartRecipeWrite(2); }), -1);
    ASSERT_EQ(Run([](TOxSbcDevice& d) { return d.StartRecipeLoad(2, 1); }), -1);
    EXPECT_EQ(Record().Values, values);
}

TEST_P(RecipeJobsE2E, ABusyControllerEndsTheWriteThroughTheJobTimeOut) {
    SetValues({1, 2, 3, 4});
    ASSERT_TRUE(sim.Command("transfer busy 3"));
    EXPECT_EQ(Run([](TOxSbcDevice& d) { return d.StartRecipeWrite(2); }), 33);
    EXPECT_EQ(device->Recipe().Status(), TOxModuleStatus::Busy);
}

}  // namespace
}  // namespace ryvorn::testing
