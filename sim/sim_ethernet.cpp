// SPDX-License-Identifier: MIT
#include "sim/sim_ethernet.h"

#include <cstdio>

#include "link/ip_address.h"

namespace ryvorn::sim {

namespace {
// The one-byte answer to function 0 and to every accepted write.
constexpr uint8_t Ack = 'U';
}  // namespace

// For functions 2 to 4, a request of two bytes reads and a longer one writes. Reads answer with
// the two request bytes followed by the values, big-endian. Writes must have exactly the length of
// the values they replace, or get no reply; accepted writes get Ack alone.
std::optional<Bytes> SimEthernet::Handle(std::span<const uint8_t> r) {
    if (r.size() < 2) return std::nullopt;
    const bool read = r.size() == 2;
    Bytes out = Echo(r, 2);
    TByteWriter w(out);
    TByteReader in(r);
    in.Skip(2);
    switch (r[1]) {
        case 0: return Bytes{Ack};
        // Function 1 only reads; bytes after the two request bytes are ignored.
        case 1:
            w.U16BE(ApplicationId);
            w.U16BE(ApplicationVersion);
            return out;
        case 2:
            if (read) {
                for (uint32_t v : {IpAddress, SubnetMask, Gateway}) w.U32BE(v);
                for (uint16_t v : PortParameters) w.U16BE(v);
                for (uint16_t v : DataParameters) w.U16BE(v);
                return out;
            }
            // Exactly 30 bytes are required: after the two request bytes and 12 bytes of
            // addresses, 16 remain for the port and data parameters at two bytes each.
            if (r.size() != 30) return std::nullopt;
            IpAddress = in.U32BE();
            SubnetMask = in.U32BE();
            Gateway = in.U32BE();
            for (auto& p : PortParameters) p = in.U16BE();
            for (auto& p : DataParameters) p = in.U16BE();
            return Bytes{Ack};
        case 3:
            if (read) {
                w.Bytes(MacAddress);
                return out;
            }
            if (r.size() != 8) return std::nullopt;
            for (auto& b : MacAddress) b = in.U8();
            return Bytes{Ack};
        case 4:
            if (read) {
                w.FixedString(Name, NameLength);
                return out;
            }
            // The name is a fixed field of NameLength bytes, both when read and when written.
            if (r.size() != 2 + NameLength) return std::nullopt;
            Name = in.FixedString(NameLength);
            return Bytes{Ack};
        default: return std::nullopt;
    }
}

std::optional<std::string> SimEthernet::Command(const Words& w) {
    if (w.empty() || w[0] != "ethernet") return std::nullopt;
    if (auto answer = SwitchCommand(w, "ethernet")) return answer;
    if (w.size() == 2 && w[1] == "get") {
        // Each MAC byte becomes two uppercase hex digits, so bytes 0x0A and 0x1B print as 0A:1B.
        char mac[32];
        std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", MacAddress[0], MacAddress[1],
                      MacAddress[2], MacAddress[3], MacAddress[4], MacAddress[5]);
        return "ethernet ip=" + AddressToString(IpAddress) + " mask=" + AddressToString(SubnetMask) +
               " gateway=" + AddressToString(Gateway) + " mac=" + mac + " name=" + Name;
    }
    return "error: usage: ethernet on|off|get";
}

}  // namespace ryvorn::sim
