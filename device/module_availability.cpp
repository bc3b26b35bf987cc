// SPDX-License-Identifier: MIT
#include "device/module_availability.h"

namespace ryvorn {

// The names stand in TAvailabilityEntry order, so an entry's value indexes its name directly; any
// index at or past AvailabilityEntryCount gives "?" instead of reading past the array.
const char* AvailabilityEntryName(size_t entry) {
    static constexpr const char* Names[AvailabilityEntryCount] = {
        "front-panel",   "interpreter",
        "tasks",         "interpreter-fourth",
        "weigher",       "display-image",
        "results",       "clock",
        "scope",         "printer",
        "printer-first", "labels",
        "configuration", "io",
        "indicators",    "extended-registers",
    };
    return entry < AvailabilityEntryCount ? Names[entry] : "?";
}

}  // namespace ryvorn
