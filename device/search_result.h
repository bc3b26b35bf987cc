// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace ryvorn {

// What a search found at one address, copied when it is reported, so that a handler on
// the main thread never reads fields the search thread is already overwriting.
struct TSearchResult {
    // The node address on a serial link, the IPv4 address (first octet most significant)
    // on UDP.
    uint32_t CurrentAddress = 0;
    // 0: nothing answered at this address.
    uint16_t FoundIdCode = 0;
    uint16_t FoundProductCode = 0;  // UDP search only
    uint16_t FoundVersion = 0;
    bool FoundSwadAvail = false;
};

// Why a search ended; a search ends with exactly one OnSearchDone, whatever the reason.
enum class TSearchEnd {
    Completed,           // every address or cycle was done
    Stopped,             // the thread was terminated during the search
    LinkFailed,          // no protocol, a protocol of the wrong kind, or it would not open
    NoBroadcastAddress,  // UDP: the search address gave no broadcast address
};

}  // namespace ryvorn
