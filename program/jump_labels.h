// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ryvorn {

// A jump target with the letter of the first kind of jump that named it: "J" jump or
// indexed jump, "B" branch, "R" reset, "S" subroutine or indexed subroutine.
struct TJumpLabel {
    int32_t Target = 0;
    std::string Prefix;

    bool operator==(const TJumpLabel&) const = default;
};

// The labels of a step list, one per target; after Sort in ascending target order, and a
// label's text is its prefix and its 1-based place in that order ("J001", "B002").
class TJumpLabelList {
  public:
    // Adds a label unless the target is 0 or already labelled (the first prefix stays).
    void Add(int32_t target, const std::string& prefix);
    void Clear() { Items_.clear(); }
    void Sort();
    int Count() const { return static_cast<int>(Items_.size()); }
    const TJumpLabel& Item(int i) const { return Items_.at(static_cast<size_t>(i)); }

    // The label text of a target: "J003" for the third label when it is a "J". A target
    // without a label shows as its number ("-" for 0), or as nothing with noDefault.
    std::string LabelText(int32_t target, bool noDefault = false) const;

  private:
    std::vector<TJumpLabel> Items_;
};

}  // namespace ryvorn
