// SPDX-License-Identifier: MIT
#include "cli/time_stamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace ryvorn::cli {

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The milliseconds within the second come from the same clock reading as the seconds, so the
    // two agree; 1234567 ms since the epoch gives 567.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[80];
    // tm_year counts from 1900 and tm_mon from 0, hence the added 1900 and 1.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return text;
}

}  // namespace ryvorn::cli
