// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ryvorn {

// One serial device the platform reports, as the enumeration needs it: where it is and
// how to name it for the user. Nothing here comes from opening the port.
struct TSerialPortInfo {
    std::string DevicePath;   // "/dev/ttyUSB0"
    std::string Description;  // "ZIMRA HVR-5150 USB", "Serial port"
    // The USB ids of the adapter; -1 for a port that is not on USB.
    int UsbVendorId = -1;
    int UsbProductId = -1;
};

// The platform's list of present serial devices. The Linux form asks libudev; tests
// hand in fixed lists, since a test machine has no adapters to plug in.
class TSerialPortSource {
  public:
    virtual ~TSerialPortSource() = default;
    // The present devices; empty when there are none or the platform cannot list them.
    virtual std::vector<TSerialPortInfo> Ports() = 0;
};

// The libudev form: the devices of the tty class that sit on real hardware.
std::unique_ptr<TSerialPortSource> MakeUdevPortSource();

}  // namespace ryvorn
