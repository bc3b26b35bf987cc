// SPDX-License-Identifier: MIT
#include "views/scope_mark_layout.h"

#include <algorithm>
#include <numeric>

namespace ryvorn {

namespace {

// The comparisons are strict: a box at Left 0 with Width 10 and one at Left 10 share an edge and
// do not overlap.
bool Overlap(const TMarkBox& a, const TMarkBox& b) {
    return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
           b.Top < a.Top + a.Height;
}

}  // namespace

std::vector<bool> MarksKeptApart(const std::vector<TMarkBox>& boxes) {
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Equal bars keep their order (left to right on the chart).
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return boxes[a].Amplitude > boxes[b].Amplitude; });
    std::vector<bool> kept(boxes.size(), false);
    std::vector<size_t> drawn;
    // The boxes are taken greedily in descending amplitude and each is checked only against the
    // boxes already kept, so a box left out never blocks a lower one.
    for (size_t i : order) {
        if (std::any_of(drawn.begin(), drawn.end(), [&](size_t d) { return Overlap(boxes[i], boxes[d]); }))
            continue;
        kept[i] = true;
        drawn.push_back(i);
    }
    return kept;
}

}  // namespace ryvorn
