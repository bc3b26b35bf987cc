// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace ryvorn {

class TSocketInf;

// IPv4 addresses are 32-bit numbers with the first octet most significant; their text is
// read and written by base/ipv4_text.h, which refuses what is not four parts 0..255.
std::string AddressToString(uint32_t address);
uint32_t htondw(uint32_t value);
// The directed broadcast address of the local interface on the address's network
// (the first interface when none matches); 0xFFFF with no interface at all.
uint32_t BroadCastAddress(uint32_t address);
uint32_t BroadCastAddress(uint32_t address, const TSocketInf& interfaces);

}  // namespace ryvorn
