// SPDX-License-Identifier: MIT
// The Scope module's operations with arbitrary replies, and the records a buffer read
// brings turned into channels: every operation ends with a status of the operation
// pattern, a buffer read keeps exactly the records it announced, and a channel never
// takes more samples than the records that came.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/modules/scope_module.h"
#include "device/sbc_device.h"
#include "tests/fuzz/reply_script.h"
#include "views/scope_controller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    testing::ScriptedLink& link = testing::FuzzReplies::Link();
    TOxSbcDevice device{0, link.Prot.get()};
    TOxSbcScopeModule& scope = ScopeModule(device);
    TScopeController controller(scope);
    testing::FuzzReplies::Load(data, size, 1);

    // The controller takes only the answers it asked for: a set-up read, then a start.
    controller.RequestSetup();
    scope.Availability();
    testing::CheckStatus(scope);
    scope.ReadSettings();
    testing::CheckStatus(scope);
    scope.ReadChannels();
    testing::CheckStatus(scope);
    controller.ModuleUpdated(TOxSbcScopeModule::ofReadChannels);
    controller.AbandonChain();  // a set-up read that failed half-way
    controller.Start();
    scope.ReadInformation();
    testing::CheckStatus(scope);
    // A run as the page sees it: channels from the slots read, then buffer reads.
    controller.ModuleUpdated(ofInfo);
    controller.ModuleUpdated(ofUpdate);
    for (int i = 0; i < 6; ++i) {
        const uint16_t before = scope.Snapshot().Buffer.Position;
        scope.ReadBuffer();
        testing::CheckStatus(scope);
        const TScopeData d = scope.Snapshot();
        if (scope.Status() == TOxModuleStatus::Ok) {
            if (d.Buffer.Data.size() != size_t{d.Buffer.Count} * d.Info.SampleSize) std::abort();
            controller.ModuleUpdated(ofRead);
        } else if (d.Buffer.Position != before) {
            std::abort();
        }
    }
    for (const auto& c : controller.Channels.Items) {
        if (c.Buffer.Count() > controller.Records()) std::abort();
    }
    (void)controller.Trace();
    return 0;
}
