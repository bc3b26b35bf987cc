// SPDX-License-Identifier: MIT
#include "device/modules/kest_module.h"

namespace ryvorn {

// The interface number selects the controller function that Presence asks about, and the name is
// kept for AssignData.
TOxKestModule::TOxKestModule(int32_t address, TOXProt* protocol, uint8_t interfaceNumber, const char* name)
    : TOxSbcModule(address, protocol), Interface_(interfaceNumber), ModuleName_(name) {}

// The record is not used; only the display name is set.
void TOxKestModule::AssignData(TSbcDeviceData&) { SetName(ModuleName_); }

bool TOxKestModule::Presence() {
    // The request is the interface number with function 0, and the reply must be exactly one byte.
    // Present_ is set from whether that byte is 'U'. The Perform result is returned unchanged.
    return Perform(
        {ofAvailability, ReplyExactly(1)}, [this](TOXcFunc& r) { r.SetCommand(Interface_, 0); },
        [this](TOXcFunc& r) { Present_ = r.ReplyIs('U'); });
}

}  // namespace ryvorn
