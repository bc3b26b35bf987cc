// SPDX-License-Identifier: MIT
#include "link/link_fault.h"

namespace ryvorn {

// Only NoReply and WaitBound read TimeoutMs, and only NotReady reads Resends. For example,
// {NoReply, 200} gives "no reply within 200 ms", and {NotReady, Resends 3} gives "controller not
// ready after 3 resends".
std::string LinkFaultText(const TLinkFaultInfo& info) {
    switch (info.Fault) {
        case TLinkFault::None: return {};
        case TLinkFault::NoReply: return "no reply within " + std::to_string(info.TimeoutMs) + " ms";
        case TLinkFault::BadChecksum: return "bad checksum";
        case TLinkFault::WrongAddress: return "reply from another address";
        case TLinkFault::BadFraming: return "bad framing";
        case TLinkFault::Oversize: return "reply too long";
        case TLinkFault::NotReady:
            return "controller not ready after " + std::to_string(info.Resends) + " resends";
        case TLinkFault::LinkClosed: return "link closed";
        case TLinkFault::PayloadTooLong: return "request payload too long";
        case TLinkFault::Stopped: return "stopped";
        case TLinkFault::SendFailed: return "the request could not be sent";
        case TLinkFault::LineError: return "line error (framing, parity or overrun)";
        case TLinkFault::NoAcknowledge: return "no acknowledgement from the controller";
        case TLinkFault::WaitBound: return "no completion within " + std::to_string(info.TimeoutMs) + " ms";
    }
    // Reached only by a value outside the named faults, since every named case returns above.
    return "unknown fault";
}

}  // namespace ryvorn
