// SPDX-License-Identifier: MIT
#include "views/scope_mark_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace ryvorn {
namespace {

TEST(ScopeMarkLayout, AMarkOverlappingAHigherBarsMarkIsLeftOut) {
    // Boxes 100 wide and 14 high; the amplitude decides, not the order given.
    const auto box = [](double left, double top, double amplitude) {
        return TMarkBox{left, top, 100, 14, amplitude};
    };
    struct Case {
        const char* name;
        std::vector<TMarkBox> boxes;
        std::vector<bool> kept;
    };
    const Case cases[] = {
        {"apart", {box(0, 0, 1), box(200, 0, 2)}, {true, true}},
        {"touching", {box(0, 0, 1), box(100, 0, 2)}, {true, true}},
        {"lower bar's mark first", {box(0, 10, 1), box(50, 0, 5)}, {false, true}},
        {"overlapping in x only", {box(0, 0, 1), box(50, 30, 5)}, {true, true}},
        // The middle one goes; the outer two no longer meet once it is gone.
        {"chain", {box(0, 0, 3), box(60, 0, 2), box(120, 0, 4)}, {true, false, true}},
        {"equal bars: the first stays", {box(0, 0, 2), box(50, 0, 2)}, {true, false}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(MarksKeptApart(c.boxes), c.kept) << c.name;
}

}  // namespace
}  // namespace ryvorn
