// SPDX-License-Identifier: MIT
#pragma once

#include <utility>
#include <vector>

#include "link/serial_port_source.h"

namespace ryvorn {

// A fixed device list in place of the platform's: no test machine has adapters.
class FakePortSource : public TSerialPortSource {
  public:
    explicit FakePortSource(std::vector<TSerialPortInfo> ports) : Ports_(std::move(ports)) {}
    std::vector<TSerialPortInfo> Ports() override { return Ports_; }

  private:
    std::vector<TSerialPortInfo> Ports_;
};

// A desk with a controller's adapter, another maker's adapter, the board's UART and an
// ARM UART the numbering has no place for.
inline std::vector<TSerialPortInfo> DeskPorts() {
    return {
        {"/dev/ttyUSB1", "ZIMRA HVR-5150 USB", 0x0403, 0x5150},   {"/dev/ttyS0", "Serial port"},
        {"/dev/ttyUSB0", "FTDI FT232R USB UART", 0x0403, 0x6001}, {"/dev/ttyAMA0", "Serial port"},
        {"/dev/ttyACM3", "kestrel gauge", 0x1234, 0x0001},
    };
}

}  // namespace ryvorn
