// SPDX-License-Identifier: MIT
#include "program/jump_labels.h"

#include <algorithm>
#include <cstdio>

namespace ryvorn {

void TJumpLabelList::Add(int32_t target, const std::string& prefix) {
    // Target 0 means no target, so it never gets a label.
    if (target == 0) return;
    // A linear search, so each Add costs time proportional to the list; a repeated target keeps
    // its first prefix.
    const bool known =
        std::any_of(Items_.begin(), Items_.end(), [&](const auto& l) { return l.Target == target; });
    if (!known) Items_.push_back({target, prefix});
}

void TJumpLabelList::Sort() {
    // A label's text comes from its place in this order; before Sort, places follow the order of
    // Add.
    std::stable_sort(Items_.begin(), Items_.end(),
                     [](const auto& a, const auto& b) { return a.Target < b.Target; });
}

std::string TJumpLabelList::LabelText(int32_t target, bool noDefault) const {
    for (size_t i = 0; i < Items_.size(); ++i) {
        if (Items_[i].Target != target) continue;
        // The last three digits of i + 1001: the place, zero-padded, wrapping after 999.
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03zu", (i + 1) % 1000);
        return Items_[i].Prefix + digits;
    }
    // With noDefault an unlabelled target, 0 included, gives an empty string.
    if (noDefault) return {};
    return target == 0 ? "-" : std::to_string(target);
}

}  // namespace ryvorn
