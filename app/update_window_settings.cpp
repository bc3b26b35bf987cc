// SPDX-License-Identifier: MIT
#include "app/update_window_settings.h"

#include "firmware/flash_prog.h"
#include "link/link_settings.h"

namespace ryvorn {

TUpdateWindowSettings ToUpdateWindowSettings(const TUpdateSettings& s) {
    // The values go in by position, so this list must follow the order TUpdateWindowSettings takes
    // them in.
    return {s.LastUpdateFile(), s.ArmActive(), s.ChecksumActive(), s.FlashOffset(), s.Devices()};
}

void FromUpdateWindowSettings(const TUpdateWindowSettings& w, TUpdateSettings& s) {
    // The inverse of ToUpdateWindowSettings: each field goes back through its setter.
    s.SetLastUpdateFile(w.LastUpdateFile);
    s.SetArmActive(w.ArmActive);
    s.SetChecksumActive(w.ChecksumActive);
    s.SetFlashOffset(w.FlashOffset);
    s.SetDevices(w.Devices);
}

std::string UpdateWindowAddress(const TMainConfig& config) {
    // USB has no device address to show, so the window opens with an empty one.
    if (config.Protocol().CommunicationLayer() == TProtocolSettings::Usb) return {};
    return LinkAddressText(config.DeviceAddress());
}

}  // namespace ryvorn
