// SPDX-License-Identifier: MIT
#include "device/system_poll.h"

#include "device/modules/system_interface_module.h"
#include "device/sbc_device.h"

namespace ryvorn {

void RaiseSystemInterfacePoll(TOxSbcDevice& device) {
    // Without a System Interface module the device is left alone; otherwise the raised flag makes
    // a worker cycle serve the info request.
    if (auto* module = device.ControllerModule(TModuleSlot::SysInterface)) {
        static_cast<TOxSbcSysModule*>(module)->InfoRequest = true;
    }
}

}  // namespace ryvorn
