// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace ryvorn {

// Why a request failed on the link. The frame protocol records it with the failed
// receive or send, the protocol thread keeps it with the request, and every report of a
// failed operation appends its text after the operation's own words, so an engineer on
// site reads "Communication error (no reply within 200 ms)" instead of a bare failure.
enum class TLinkFault : uint8_t {
    None = 0,
    NoReply,         // nothing (or not a whole frame) arrived within the time-out
    BadChecksum,     // a frame arrived whose checksum is wrong
    WrongAddress,    // a frame arrived from another bus address
    BadFraming,      // bytes that are not a frame (bad start, bad escape, empty body, short datagram)
    Oversize,        // a reply longer than a frame may carry
    NotReady,        // the controller kept answering "not ready" beyond the resend limit
    LinkClosed,      // the transport is not open
    PayloadTooLong,  // the request does not fit in a frame
    Stopped,         // the protocol thread stopped before the request was sent
    SendFailed,      // the transport did not take the whole frame (or it never left the port)
    LineError,       // the port reported a framing, parity or overrun error
    NoAcknowledge,   // handshake mode: the controller did not acknowledge the frame
    WaitBound,       // the caller gave up waiting for a request that never completed
};

// The details a text needs besides the fault itself.
struct TLinkFaultInfo {
    TLinkFault Fault = TLinkFault::None;
    uint16_t TimeoutMs = 0;  // NoReply, WaitBound: the time waited
    uint16_t Resends = 0;    // NotReady: the resends made
};

// "no reply within 200 ms", "bad checksum", "reply from another address", ...; empty for
// TLinkFault::None.
std::string LinkFaultText(const TLinkFaultInfo& info);

}  // namespace ryvorn
