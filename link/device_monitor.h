// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ryvorn {

// A serial device that came or went, as the platform reports it.
struct TDeviceChange {
    std::string Action;      // "add", "remove", "change", ...
    std::string DevicePath;  // "/dev/ttyUSB0"
};

// The platform's notifications of serial devices coming and going: a descriptor that
// becomes readable when changes are waiting, and a non-blocking read of one change.
// The Linux form is a libudev monitor; tests feed changes through a pipe.
class TDeviceMonitor {
  public:
    virtual ~TDeviceMonitor() = default;
    virtual int Descriptor() const = 0;
    // The next waiting change; nothing when none is waiting.
    virtual std::optional<TDeviceChange> Receive() = 0;
};

// A libudev monitor of the tty class, after udev's rules ran (so an arrived port's device
// node exists). Null when udev cannot be reached.
std::unique_ptr<TDeviceMonitor> OpenUdevDeviceMonitor();

}  // namespace ryvorn
