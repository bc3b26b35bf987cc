// SPDX-License-Identifier: MIT
#include "link/link_settings.h"

#include "base/ipv4_text.h"

namespace ryvorn {

std::string LinkSettingsProblem(const LinkSettings& s) {
    // Serial and USB links need no IPv4 text, so only a UDP link can have a problem here; any
    // other layer gives the empty string.
    if (s.Type != LinkSettings::Layer::Udp) return {};
    return Ipv4FieldProblem(IpAddressField, s.UdpHost);
}

int32_t LinkAddress(const LinkSettings& s) {
    switch (s.Type) {
        case LinkSettings::Layer::Serial: return s.BusAddress;
        // A host text that does not parse gives 0, which the header calls no address.
        case LinkSettings::Layer::Udp: return static_cast<int32_t>(ParseIpv4(s.UdpHost).value_or(0));
        case LinkSettings::Layer::Usb: return 0;
    }
    return 0;
}

std::string LinkAddressText(int32_t address) {
    // IPv4 addresses from 128.0.0.0 up are negative as signed numbers: compare unsigned.
    const auto a = static_cast<uint32_t>(address);
    // A bus address prints as itself, 5 giving "5"; anything from 256 up is taken as IPv4.
    return a < 256 ? std::to_string(a) : FormatIpv4(a);
}

bool SameTransport(const LinkSettings& a, const LinkSettings& b) {
    return a.Type == b.Type && a.SerialPath == b.SerialPath && a.SerialPort == b.SerialPort &&
           a.Baudrate == b.Baudrate && a.RemotePort == b.RemotePort && a.LocalPort == b.LocalPort &&
           a.UsbPort == b.UsbPort;
}

}  // namespace ryvorn
