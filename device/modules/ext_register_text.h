// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "device/modules/ext_register_data.h"

namespace ryvorn {

// A single-precision value with 7 significant digits in the shortest general form;
// "NAN", "INF" and "-INF" for the values that are not numbers.
std::string FloatText(float value);

// The text of extended register `number` (from 1) holding `value`: a float register's
// bits as its float, any other register as its signed integer. The command line and the
// extended-register view show the same text.
std::string ExtRegisterText(const TExtRegisterData& data, uint16_t number, int32_t value);

}  // namespace ryvorn
