// SPDX-License-Identifier: MIT
#include "link/base_protocol.h"

#include "link/not_ready.h"

namespace ryvorn {

bool TBaseProtocol::Close() {
    if (Medium_ && Medium_->IsOpen()) Medium_->Close();
    // Also true when there is no medium at all.
    return !Medium_ || !Medium_->IsOpen();
}

bool TBaseProtocol::BeginExchange() {
    Fault_ = TLinkFault::None;
    if (Medium_ && Medium_->IsOpen()) return true;
    Fault_ = TLinkFault::LinkClosed;
    return false;
}

bool TBaseProtocol::TransactAttempts(int attempts) {
    uint16_t resends = 0;
    // i counts only failed send/receive rounds. A "not ready" reply loops without using an
    // attempt; the resend policy bounds those instead.
    for (int i = 0; i < attempts;) {
        if (!SendFrame() || !ReceiveFrame()) {
            ++i;
            continue;
        }
        std::array<uint8_t, MaxPayload> reply{};
        uint16_t length = 0;
        GetReply(reply.data(), length);
        if (!TNotReadyPolicy::IsNotReady(reply.data(), length)) return true;
        // A refusal from the policy ends with NotReady rather than a send/receive fault.
        if (!TNotReadyPolicy::MayResend(resends, false)) {
            Fault_ = TLinkFault::NotReady;
            return false;
        }
        ++resends;
    }
    // Every attempt failed, so Fault_ keeps what the last SendFrame or ReceiveFrame set.
    return false;
}

}  // namespace ryvorn
