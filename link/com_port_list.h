// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "link/serial_port_map.h"
#include "link/serial_port_source.h"

namespace ryvorn {

// A present serial port under the number the settings store for it.
struct TComPort {
    int Port = 0;
    std::string PortName;      // "COM7"
    std::string FriendlyName;  // "ZIMRA HVR-5150 USB (COM7)"
    TSerialPortInfo Info;
};

// "<description> (COM<n>)": the platform's friendly names carry the port name in this
// form, and the discovery and the port picker read the number back from it.
std::string FriendlyPortName(const std::string& description, int port);

// The present serial ports, sorted by number: every device of the source that has a
// number, then the devices RYVORN_PORTS names that exist but the source does not list
// (a pty, a socat link), described by their path. Empty when there is none.
std::vector<TComPort> SetupEnumAvailableComPorts(TSerialPortSource& source, const SerialPortMap& map);
// The discovery form: the friendly names only.
std::vector<std::string> SetupEnumAvailableComPortNames(TSerialPortSource& source, const SerialPortMap& map);

// The number after the first three characters of a port name ("COM12" gives 12); -1
// when no number follows.
int ComStrToInt(const std::string& portName);

}  // namespace ryvorn
