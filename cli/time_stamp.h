// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace ryvorn::cli {

// This computer's local time now, "2026-03-05T10:11:12.345", for lines a person reads
// beside a controller's log; never used to measure a time-out.
std::string TimeStamp();

}  // namespace ryvorn::cli
