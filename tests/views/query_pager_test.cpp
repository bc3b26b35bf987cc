// SPDX-License-Identifier: MIT
#include "views/query_pager.h"

#include <gtest/gtest.h>

#include <vector>

namespace ryvorn {
namespace {

// Returns the block from Reset followed by steps - 1 blocks from Next, so steps counts every block
// including the first: for 120 entries and 5 steps that is Reset plus four Next calls.
std::vector<TBlockRange> Walk(uint32_t count, int steps) {
    TBlockPager pager;
    std::vector<TBlockRange> blocks{pager.Reset(count)};
    for (int i = 1; i < steps; ++i) blocks.push_back(pager.Next());
    return blocks;
}

TEST(BlockPagerTest, PagesThroughTheEntriesInBlocksOf50AndWrapsToTheStart) {
    struct Case {
        uint32_t Count;
        std::vector<TBlockRange> Blocks;
    };
    // Each case lists the blocks in the order they come: offset, then length. The last block holds
    // the remainder (120 gives 100 and 20), and the first block comes back after it. A count of 0
    // yields {0, 0} every time.
    const Case cases[] = {
        {120, {{0, 50}, {50, 50}, {100, 20}, {0, 50}, {50, 50}}},
        {100, {{0, 50}, {50, 50}, {0, 50}}},
        {50, {{0, 50}, {0, 50}}},
        {7, {{0, 7}, {0, 7}}},
        {0, {{0, 0}, {0, 0}}},
        {101, {{0, 50}, {50, 50}, {100, 1}, {0, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Count);
        EXPECT_EQ(Walk(c.Count, static_cast<int>(c.Blocks.size())), c.Blocks);
    }
}

TEST(BlockPagerTest, ANewCountStartsAtTheFirstBlock) {
    TBlockPager pager;
    pager.Reset(120);
    pager.Next();
    pager.Next();
    // Reset with a new count returns the first block whatever position the pager had reached, and
    // Next then carries on from that count: 60 leaves 10 after the first 50.
    EXPECT_EQ(pager.Reset(60), (TBlockRange{0, 50}));
    EXPECT_EQ(pager.Next(), (TBlockRange{50, 10}));
}

}  // namespace
}  // namespace ryvorn
