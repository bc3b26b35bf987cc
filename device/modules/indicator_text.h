// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "device/modules/indicator_module.h"

namespace ryvorn {

// The indicator flags the reading depends on; the other high bits are the controller's.
inline constexpr uint8_t IndicatorAvailable = 0x80;
inline constexpr uint8_t IndicatorOutOfRange = 0x40;

// An indicator's reading as the indicators page shows it: "NOT AVAIL" without the
// available flag; "uuuuuuuu" (negative) or "oooooooo" with the out-of-range flag; with 7
// decimals the plain value; otherwise the value carries one digit more than it shows and
// is rounded to a tenth (halves away from zero) first. Width pads the number with leading
// blanks (the page uses 9); the separator is the application's locale choice.
std::string IndicatorText(const TIndicatorEntry& entry, int width = 0, char separator = '.');

}  // namespace ryvorn
