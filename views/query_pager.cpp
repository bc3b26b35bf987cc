// SPDX-License-Identifier: MIT
#include "views/query_pager.h"

#include <algorithm>

namespace ryvorn {

// A count of 70000 is held as 65535.
TBlockRange TBlockPager::Reset(uint32_t count) {
    // The query addresses entries by 16-bit indices.
    Count_ = std::min<uint32_t>(count, 0xFFFF);
    First_ = 0;
    return Current();
}

TBlockRange TBlockPager::Next() {
    // Added in 32 bits so the sum cannot wrap; with Count 120 the blocks start at 0, 50 and 100,
    // then 150 >= 120 goes back to 0.
    const uint32_t next = static_cast<uint32_t>(First_) + PageSize;
    First_ = next >= Count_ ? 0 : static_cast<uint16_t>(next);
    return Current();
}

TBlockRange TBlockPager::Block(uint16_t first) const {
    // With Count 120 the block at 100 holds 20 entries; with Count 0 every block is empty.
    const uint32_t left = Count_ > first ? Count_ - first : 0;
    return {first, static_cast<uint16_t>(std::min<uint32_t>(PageSize, left))};
}

}  // namespace ryvorn
