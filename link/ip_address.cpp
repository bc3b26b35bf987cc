// SPDX-License-Identifier: MIT
#include "link/ip_address.h"

#include "base/ipv4_text.h"
#include "link/socket_inf.h"

namespace ryvorn {

std::string AddressToString(uint32_t a) { return FormatIpv4(a); }

uint32_t htondw(uint32_t v) {
    // Reverses the byte order, so 0x0A000001 becomes 0x0100000A.
    return ((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24);
}

uint32_t BroadCastAddress(uint32_t address, const TSocketInf& interfaces) {
    if (interfaces.Count() == 0) return 0xFFFF;
    const TSocket* chosen = &interfaces.Item(0);
    for (int i = 0; i < interfaces.Count(); ++i) {
        const TSocket& s = interfaces.Item(i);
        // The first interface whose network matches the address wins. Without a match, interface 0
        // is kept.
        if ((s.Address & s.Mask) == (address & s.Mask)) {
            chosen = &s;
            break;
        }
    }
    return chosen->Address | ~chosen->Mask;
}

uint32_t BroadCastAddress(uint32_t address) { return BroadCastAddress(address, TSocketInf(false)); }

}  // namespace ryvorn
