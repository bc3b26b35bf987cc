// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace ryvorn {

// How the PC reaches the controller: the one description of a link. The "Communication
// Setup" dialog takes and returns it, Config.ini stores it, ryvorn-cli fills it from its
// link options, and OpenLink (link/link_factory.h) builds it.
struct LinkSettings {
    // Numbered as the settings' "Communication layer" and the dialog's pages.
    enum class Layer { Serial = 0, Udp = 1, Usb = 2 };
    Layer Type = Layer::Serial;
    // Serial: a device path, or else the port number SerialPortMap maps ("Com port").
    std::string SerialPath;
    uint8_t SerialPort = 0;
    uint32_t Baudrate = 57600;
    // The controller's bus address on serial links.
    uint8_t BusAddress = 0;
    // UDP: the controller's IPv4 address as it was typed or stored: a text that is no
    // address stays as it is for the user to mend, and the link is not built from it.
    std::string UdpHost = "10.1.2.1";
    uint16_t RemotePort = 6768;
    uint16_t LocalPort = 0;
    // USB: the serial port number of the controller's USB adapter.
    uint8_t UsbPort = 0;
    // The protocol thread's request time-out; 0 gives the layer's default (200 ms on
    // serial links, 1000 ms on UDP).
    uint16_t Timeout = 0;

    bool operator==(const LinkSettings&) const = default;
};

// The field names of the settings, which the messages about them use.
inline constexpr const char* IpAddressField = "IP Address";

// Why the settings cannot make a link, naming the field; empty when they can. Only what
// the layer uses counts: a UDP link needs an IPv4 address, a serial one does not.
std::string LinkSettingsProblem(const LinkSettings& settings);

// The destination every request of the link carries: the bus address on serial links,
// the IPv4 address as a number on UDP (0 while it is none), 0 on USB.
int32_t LinkAddress(const LinkSettings& settings);

// The text of a link address: decimal below 256 (a bus address), else dotted IPv4 text.
std::string LinkAddressText(int32_t address);

// Whether a link built for `a` serves `b` as it is: the same layer, ports and baud rate.
// The addresses do not count: every request carries its own.
bool SameTransport(const LinkSettings& a, const LinkSettings& b);

}  // namespace ryvorn
