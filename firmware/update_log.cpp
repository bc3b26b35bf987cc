// SPDX-License-Identifier: MIT
#include "firmware/update_log.h"

namespace ryvorn {

TUpdateColour UpdateLogColour(int level) {
    // Every level other than ulError, unknown levels included, is aqua.
    return level == ulError ? TUpdateColour{255, 0, 0} : TUpdateColour{0, 255, 255};
}

void TUpdateLog::Add(int level, std::string text) { Queue_.push_back({level, std::move(text), false}); }

std::vector<TUpdateLogLine> TUpdateLog::Drain() {
    std::vector<TUpdateLogLine> out;
    out.swap(Queue_);
    for (TUpdateLogLine& line : out) {
        // Each line is judged against Lines_ as already changed by the earlier lines of this
        // batch, so three status lines in a row end up as one pane line.
        line.ReplacesLast = line.Level == ulStatus && !Lines_.empty() && Lines_.back().Level == ulStatus;
        if (line.ReplacesLast)
            Lines_.back() = line;
        else
            Lines_.push_back(line);
    }
    return out;
}

}  // namespace ryvorn
