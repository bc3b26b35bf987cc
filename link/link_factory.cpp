// SPDX-License-Identifier: MIT
#include "link/link_factory.h"

#include "link/com_udp.h"
#include "link/comport.h"
#include "link/ox_udp.h"
#include "link/varnel.h"

namespace ryvorn {

TLink::TLink(std::unique_ptr<TComMedium> medium, std::unique_ptr<TOXProt> protocol, int32_t address)
    : Medium_(std::move(medium)), Prot_(std::move(protocol)), Address_(address) {}

TLink::~TLink() {
    // The thread goes first: it is the one using the transport.
    Prot_.reset();
    // Resetting explicitly fixes this order whatever the order of the member declarations.
    Medium_.reset();
}

namespace {

TLinkParts SerialParts(const LinkSettings& s) {
    auto port = std::make_unique<TComport>();
    // USB links ignore SerialPath, so their device always comes from the port number's mapping.
    if (s.Type != LinkSettings::Layer::Usb && !s.SerialPath.empty()) port->SetDevicePath(s.SerialPath);
    SetLinkPorts(*port, s);
    // The protocol keeps a raw pointer to the port, so the medium must outlive the protocol
    // wherever the parts go.
    auto protocol = std::make_unique<TVArnel>(port.get());
    // The controllers never acknowledge with DLE ACK on these links.
    protocol->SetNoHandshake(true);
    // One retry per request on serial and USB links.
    protocol->SetRetries(1);
    return {std::move(port), std::move(protocol)};
}

TLinkParts UdpParts(const LinkSettings& s, const TPortInUseHandler& onPortInUse) {
    auto udp = std::make_unique<TComUdp>();
    udp->SetLocalPort(s.LocalPort);
    SetLinkPorts(*udp, s);
    udp->SetRemoteHost(s.UdpHost);
    // An empty handler is not installed, leaving the transport's own handling of a taken port.
    if (onPortInUse) udp->SetPortInUseHandler(onPortInUse);
    // As with the serial port, the protocol points into the UDP medium it does not own.
    auto protocol = std::make_unique<TOxUdp>(udp.get());
    return {std::move(udp), std::move(protocol)};
}

}  // namespace

bool BuildLink(const LinkSettings& settings, TLinkParts& parts, std::string& error,
               const TPortInUseHandler& onPortInUse) {
    // Settings are checked before anything is built; on failure, parts is left as it was.
    error = LinkSettingsProblem(settings);
    if (!error.empty()) return false;
    // Every layer other than Udp, serial and USB alike, gets the serial transport.
    parts =
        settings.Type == LinkSettings::Layer::Udp ? UdpParts(settings, onPortInUse) : SerialParts(settings);
    return true;
}

void SetLinkPorts(TComMedium& medium, const LinkSettings& s) {
    // Media of any other type are left untouched.
    if (auto* port = dynamic_cast<TComport*>(&medium)) {
        if (s.Type == LinkSettings::Layer::Usb) {
            // The USB page has no baud rate: the adapter's port opens at the port's own.
            port->SetPort(s.UsbPort);
        } else {
            port->SetPort(s.SerialPort);
            port->SetBaudrate(s.Baudrate);
        }
    } else if (auto* udp = dynamic_cast<TComUdp*>(&medium)) {
        udp->SetRemotePort(s.RemotePort);
    }
}

void SetLinkTimeouts(TOXProt& prot, const LinkSettings& s) {
    const bool udp = s.Type == LinkSettings::Layer::Udp;
    // A zero s.Timeout selects the layer's default: serial uses 200 ms for the queue and 500 ms
    // for the protocol, and UDP uses 1000 ms for both.
    prot.SetDefaultTimeout(s.Timeout ? s.Timeout
                           : udp     ? TLink::UdpDefaultTimeout
                                     : TLink::SerialDefaultTimeout);
    // With no protocol held, only the thread's default is set.
    if (TBaseProtocol* protocol = prot.Protocol())
        protocol->SetTimeout(s.Timeout ? s.Timeout
                             : udp     ? TLink::UdpDefaultTimeout
                                       : TLink::SerialProtocolTimeout);
}

std::unique_ptr<TLink> OpenLink(const LinkSettings& settings, std::string& error,
                                const TPortInUseHandler& onPortInUse) {
    TLinkParts parts;
    if (!BuildLink(settings, parts, error, onPortInUse)) return nullptr;
    // The protocol moves into the thread object while the medium stays in parts until the link is
    // made.
    auto prot = std::make_unique<TOXProt>(std::move(parts.Protocol));
    if (!prot->Running()) {
        // The transport's own words say which device and why ("/dev/ttyUSB0: Permission
        // denied (add the user to the group dialout)").
        error = settings.Type == LinkSettings::Layer::Udp
                    ? "cannot open a UDP socket: " + parts.Medium->LastOpenError()
                    : "cannot open serial port " + parts.Medium->LastOpenError();
        // On this return, prot is destroyed before parts, so the protocol goes before the medium
        // it points to.
        return nullptr;
    }
    // Timeouts are set only after construction, because taking the protocol resets its own
    // time-out.
    SetLinkTimeouts(*prot, settings);
    return std::make_unique<TLink>(std::move(parts.Medium), std::move(prot), LinkAddress(settings));
}

}  // namespace ryvorn
