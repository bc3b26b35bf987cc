// SPDX-License-Identifier: MIT
#include "device/job_states.h"

namespace ryvorn {

// Linear scan of the ascending rows: state 0 and any state above the last row's Last give nullptr.
const TJobStateRow* JobStateRowOf(uint8_t state) {
    for (const auto& row : JobStateRows) {
        if (state >= row.First && state <= row.Last) return &row;
    }
    return nullptr;
}

std::string JobStateText(uint8_t state) {
    if (const TJobStateRow* row = JobStateRowOf(state)) return row->Text;
    // A state no row holds keeps its number, e.g. 50 gives "Unknown, Error code:50".
    return "Unknown, Error code:" + std::to_string(state);
}

}  // namespace ryvorn
