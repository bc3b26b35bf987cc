// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "device/date_time.h"

namespace ryvorn {

struct TRtcData {
    TDateTime ClockRead;  // zero when the clock holds no existing date
    TDateTime ClockToWrite;
    bool operator==(const TRtcData&) const = default;
};

// The clock's six packed-decimal bytes (year, month, day, hour, minute, second) as a
// date-time. Fields out of range are taken in: a month of 0 or above 12 and a day of 0 or
// above 31 become 1, an hour above 23 and a minute or second above 59 become 0; a year
// below 50 means 20yy, else 19yy. A date that still does not exist gives the zero value.
TDateTime DecodeClock(const std::array<uint8_t, 6>& bcd);
// The date-time as the clock takes it: packed decimal, the year as its last two digits.
std::array<uint8_t, 6> EncodeClock(const TDateTime& value);

}  // namespace ryvorn
