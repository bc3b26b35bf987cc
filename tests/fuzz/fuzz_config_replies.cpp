// SPDX-License-Identifier: MIT
// The Config module's operations with arbitrary replies, and a discovery over them: each
// operation ends with an outcome and a status of the operation pattern, never reads past
// a reply, keeps at most 32 choices, and a tree built from what came stays addressable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/config_tree.h"
#include "device/modules/config_module.h"
#include "device/sbc_device.h"
#include "tests/fuzz/reply_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    testing::ScriptedLink& link = testing::FuzzReplies::Link();
    TOxSbcDevice device{0, link.Prot.get()};
    TOxSbcConfigModule& config = ConfigModule(device);
    testing::FuzzReplies::Load(data, size, 1);

    config.Availability();
    testing::CheckStatus(config);
    TConfigTree tree;
    TSbcConfigDiscover node;
    node.Path.Positions = {1};
    if (config.DiscoverNode(node) == TConfigOutcome::Accepted) tree.Root().Name = node.Name;
    testing::CheckStatus(config);
    for (int k = 1; k <= node.PropertyCount && k <= 8; ++k) {
        TSbcConfigPropertyInfo info;
        info.Path = node.Path;
        info.Number = static_cast<uint8_t>(k);
        const TConfigOutcome outcome = config.DiscoverProperty(info);
        testing::CheckStatus(config);
        if (info.Items.size() > TSbcConfigPropertyInfo::MaxItems) std::abort();
        if (outcome != TConfigOutcome::Accepted) continue;
        TConfigNodePropertyValue* p = nullptr;
        if (info.Class == TSbcConfigPropertyInfo::ClassList) {
            p = &tree.Root().Properties.Add<TConfigNodePropertyEnum>();
        } else {
            p = &tree.Root().Properties.Add<TConfigNodePropertyValue>();
        }
        p->AssignInfo(info);
        TSbcConfigPropertyGet get;
        get.Path = p->IndexPath();
        get.IsText = p->ExchangesText();
        if (config.ReadValue(get) == TConfigOutcome::Accepted) p->AssignValue(get);
        testing::CheckStatus(config);
        (void)p->GetCaption();
        TSbcConfigPropertySet set;
        set.Path = get.Path;
        set.IsText = get.IsText;
        set.Text = p->Text();
        set.Value = p->DeviceValue();
        const TConfigOutcome written = config.WriteValue(set, (k & 1) != 0);
        testing::CheckStatus(config);
        if (written != TConfigOutcome::Accepted && set.Message.empty()) std::abort();
    }
    (void)tree.SaveToXmlText();
    return 0;
}
