// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "device/modules/block_query.h"

namespace ryvorn {

// The indicators and the extended registers are read 50 entries a query: the first block
// starts at 0, every answered query moves the block on by 50, and past the end it starts
// at 0 again; each block holds min(50, entries left).
class TBlockPager {
  public:
    static constexpr uint16_t PageSize = 50;

    // A new count (an Info): back to the first block.
    TBlockRange Reset(uint32_t count);
    // The block after the one just read.
    TBlockRange Next();
    TBlockRange Current() const { return Block(First_); }
    uint32_t Count() const { return Count_; }

  private:
    TBlockRange Block(uint16_t first) const;

    uint32_t Count_ = 0;
    uint16_t First_ = 0;
};

}  // namespace ryvorn
