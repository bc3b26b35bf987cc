// SPDX-License-Identifier: MIT
#pragma once

#include "app/main_config.h"
#include "firmware/update_window.h"

namespace ryvorn {

// The [Firmware-update] settings as the update window restores and saves them.
TUpdateWindowSettings ToUpdateWindowSettings(const TUpdateSettings& settings);
void FromUpdateWindowSettings(const TUpdateWindowSettings& window, TUpdateSettings& settings);

// The device address the update window is opened with: the station number on a serial
// link, the dotted address on UDP, empty on USB.
std::string UpdateWindowAddress(const TMainConfig& config);

}  // namespace ryvorn
