// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "link/com_port_list.h"

namespace ryvorn {

// One entry of the serial port picker: its text and the port number it stands for.
struct TSerialComboItem {
    std::string Text;
    int Port = -1;
};

// The picker's items for the present ports, sorted by number (port 10 after port 9):
// "%.6s  |  %s" of the port name and the friendly name without its "(COMn)".
std::vector<TSerialComboItem> SerialComboItems(const std::vector<TComPort>& ports);

// The index of the item for a port (the one selected before a refresh); -1 when that
// port is gone.
int SerialComboIndex(const std::vector<TSerialComboItem>& items, int port);

}  // namespace ryvorn
