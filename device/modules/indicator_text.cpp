// SPDX-License-Identifier: MIT
#include "device/modules/indicator_text.h"

#include "device/fixed_point_text.h"

namespace ryvorn {

std::string IndicatorText(const TIndicatorEntry& entry, int width, char separator) {
    if (!(entry.Flags & IndicatorAvailable)) return "NOT AVAIL";
    if (entry.Flags & IndicatorOutOfRange) return entry.Value < 0 ? "uuuuuuuu" : "oooooooo";
    // 7 decimals is the controller's way of saying "a plain count, not scaled".
    if (entry.Decimals == 7) return ValToStr(entry.Value, 0, width, separator);
    return ValToStr(TenthRounded(entry.Value), entry.Decimals, width, separator);
}

}  // namespace ryvorn
