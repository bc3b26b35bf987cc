// SPDX-License-Identifier: MIT
#include "link/component_usb.h"

#include "base/log.h"

namespace ryvorn {

bool TComponentUSB::Start() {
    if (!Monitor_) return false;
    return Thread_.Start(Monitor_->Descriptor(), [this](short) { Drain(); });
}

// Every waiting change is taken at once: the descriptor stays readable until then.
void TComponentUSB::Drain() {
    while (auto change = Monitor_->Receive()) {
        if (change->Action == "add") {
            Raise(OnArrival, DeviceArrival);
        } else if (change->Action == "remove") {
            Raise(OnRemoval, DeviceRemoveComplete);
        }
    }
}

void TComponentUSB::Raise(const TUsbEvent& handler, int code) {
    if (!handler) return;
    try {
        handler(*this, code);
    } catch (...) {
        if (OnException) {
            OnException(std::current_exception());
        } else {
            LogDebug("USB event handler failed");
        }
    }
}

}  // namespace ryvorn
