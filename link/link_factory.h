// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/base_protocol.h"
#include "link/com_medium.h"
#include "link/link_settings.h"
#include "link/ox_prot.h"

namespace ryvorn {

// Told when the local UDP port is taken (the message says which and what is done).
using TPortInUseHandler = std::function<void(const std::string&)>;

// The transport of a link and the frame protocol on it, set up as every link of the
// program is set up (serial and USB: no DLE handshake, one retry), not yet open.
struct TLinkParts {
    std::unique_ptr<TComMedium> Medium;
    std::unique_ptr<TBaseProtocol> Protocol;
};

// The one builder of links: the window, the command line, the search and the firmware
// update all take their transport and frame protocol from here. False, with the reason,
// when the settings cannot make a link (LinkSettingsProblem).
bool BuildLink(const LinkSettings& settings, TLinkParts& parts, std::string& error,
               const TPortInUseHandler& onPortInUse = {});

// The settings' port numbers and baud rate on a transport built for them (UDP: the remote
// port; the local one is fixed once the socket is open). The window puts them back before
// every connect: a tool that shared the link may have left others (the firmware update
// routes images through gateway ports).
void SetLinkPorts(TComMedium& medium, const LinkSettings& settings);

// The layer's time-outs on the protocol thread that runs the link's frame protocol. Only
// once the thread holds the protocol: taking it sets the protocol's own time-out (that of
// the basic commands, sent outside the queue) to 100 ms.
void SetLinkTimeouts(TOXProt& prot, const LinkSettings& settings);

// One open link: the transport, the frame protocol on it and its protocol thread.
class TLink {
  public:
    static constexpr uint16_t SerialDefaultTimeout = 200;
    static constexpr uint16_t UdpDefaultTimeout = 1000;
    // The frame protocol's own time-out on serial links, used by requests sent outside
    // the protocol thread's queue (the basic commands); UDP links use their default.
    static constexpr uint16_t SerialProtocolTimeout = 500;

    TLink(std::unique_ptr<TComMedium> medium, std::unique_ptr<TOXProt> protocol, int32_t address);
    ~TLink();

    TOXProt* Prot() const { return Prot_.get(); }
    TComMedium* Medium() const { return Medium_.get(); }
    // The destination every request of this link carries: the bus address on serial
    // links, the IPv4 address as a number on UDP.
    int32_t Address() const { return Address_; }

  private:
    std::unique_ptr<TComMedium> Medium_;
    std::unique_ptr<TOXProt> Prot_;
    int32_t Address_;
};

// Builds the link, opens it and starts its protocol thread; nullptr with the reason when
// it cannot be built or opened.
std::unique_ptr<TLink> OpenLink(const LinkSettings& settings, std::string& error,
                                const TPortInUseHandler& onPortInUse = {});

}  // namespace ryvorn
