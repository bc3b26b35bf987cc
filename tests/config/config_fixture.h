// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "config/config_tree.h"

namespace ryvorn::testing {

// A property description as discovery returns it.
inline TSbcConfigPropertyInfo Info(const std::string& name, uint16_t attribute, uint16_t format,
                                   int32_t min = 0, int32_t max = 0, const std::string& unit = {},
                                   std::vector<std::string> items = {}) {
    TSbcConfigPropertyInfo info;
    info.Name = name;
    info.Attribute = attribute;
    info.Format = format;
    info.Min = min;
    info.Max = max;
    info.Unit = unit;
    info.Items = std::move(items);
    info.Class = info.Items.empty() ? TSbcConfigPropertyInfo::ClassValue : TSbcConfigPropertyInfo::ClassList;
    return info;
}

inline TSbcConfigPropertyGet Reply(uint8_t status, int32_t value, const std::string& text = {}) {
    TSbcConfigPropertyGet get;
    get.Status = status;
    get.Value = value;
    get.Text = text;
    return get;
}

constexpr uint16_t RW = 3;
constexpr uint16_t FormatText = 1u << 3 | 1u << 12;
constexpr uint16_t FormatList = 1u << 7 | 1u << 12;
constexpr uint16_t FormatIp = 1u << 12 | 1u << 13;

// Root "Scale" with properties Weight (2 decimals, kg), Name (text) and Mode (list Off/On/Auto),
// a hidden property, and children Net (property Address, an IP) and Io (no properties, a
// child Inputs with a live property Count).
inline void BuildScaleTree(TConfigTree& tree) {
    TConfigNode& root = tree.Root();
    root.Name = "Scale";
    auto& weight = root.Properties.Add<TConfigNodePropertyValue>();
    weight.AssignInfo(Info("Weight", RW, 2, -100000, 100000, "kg"));
    weight.AssignValue(Reply(1, 1250));
    auto& name = root.Properties.Add<TConfigNodePropertyValue>();
    name.AssignInfo(Info("Name", RW, FormatText, 0, 16));
    name.AssignValue(Reply(1, 0, "Line 1"));
    auto& mode = root.Properties.Add<TConfigNodePropertyEnum>();
    mode.AssignInfo(Info("Mode", RW, FormatList, 0, 2, {}, {"Off", "On", "Auto"}));
    mode.AssignValue(Reply(1, 2));
    auto& secret = root.Properties.Add<TConfigNodePropertyValue>();
    secret.AssignInfo(Info("Secret", 0, 0));
    TConfigNode& net = root.Nodes().Add();
    net.Name = "Net";
    auto& address = net.Properties.Add<TConfigNodePropertyValue>();
    address.AssignInfo(Info("Address", RW, FormatIp));
    address.AssignValue(Reply(1, 0x0302010A));  // 10.1.2.3 on the wire, bytes reversed
    TConfigNode& io = root.Nodes().Add();
    io.Name = "Io";
    TConfigNode& inputs = io.Nodes().Add();
    inputs.Name = "Inputs";
    auto& count = inputs.Properties.Add<TConfigNodePropertyValue>();
    count.AssignInfo(Info("Count", 1 | cfgattr::Live, 0));
    count.AssignValue(Reply(1, 7));
}

}  // namespace ryvorn::testing
