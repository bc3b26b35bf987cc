// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace ryvorn {

// A controller that cannot answer yet replies with the single byte 0x00 and wants the
// same frame again. Every path that sends frames (the protocol thread, the direct
// Transact of the identification and flash commands) follows this one policy: resend at
// once, at most MaxResends times, then the request fails with TLinkFault::NotReady, so a
// controller stuck in "not ready" cannot hold a caller for ever.
struct TNotReadyPolicy {
    static constexpr uint16_t MaxResends = 50;

    static bool IsNotReady(const uint8_t* payload, uint16_t length) {
        return length == 1 && payload[0] == 0x00;
    }
    // Whether one more resend is allowed after `resends` of them; never while stopping.
    static bool MayResend(uint16_t resends, bool stopping) { return !stopping && resends < MaxResends; }
};

}  // namespace ryvorn
