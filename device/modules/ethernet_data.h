// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace ryvorn {

// The controller's network settings, as the Ethernet interface reports and takes them.
struct TEthernetData {
    static constexpr size_t NameLength = 32;

    uint16_t ApplicationId = 0;
    uint16_t ApplicationVersion = 0;
    uint32_t IpAddress = 0;
    uint32_t SubnetMask = 0;
    uint32_t Gateway = 0;
    std::array<uint16_t, 4> PortParameters{};
    std::array<uint16_t, 4> DataParameters{};
    std::array<uint8_t, 6> MacAddress{};
    std::string Name;  // up to NameLength characters

    bool operator==(const TEthernetData&) const = default;
};

}  // namespace ryvorn
