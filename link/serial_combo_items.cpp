// SPDX-License-Identifier: MIT
#include "link/serial_combo_items.h"

#include <algorithm>
#include <cctype>

#include "base/log.h"

namespace ryvorn {

namespace {

// Removes the first "(<port name>)", ignoring case, and the blanks around what is left:
// the name follows the port name on the same line already.
std::string WithoutPortName(const std::string& friendlyName, const std::string& portName) {
    const std::string needle = "(" + portName + ")";
    const auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    std::string text = friendlyName;
    const auto at = std::search(text.begin(), text.end(), needle.begin(), needle.end(), same);
    if (at != text.end()) text.erase(at, at + static_cast<std::ptrdiff_t>(needle.size()));
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<TSerialComboItem> SerialComboItems(const std::vector<TComPort>& ports) {
    std::vector<TSerialComboItem> items;
    if (ports.empty()) LogDebug("no serial ports found");
    for (const auto& port : ports) {
        std::string text =
            port.PortName.substr(0, 6) + "  |  " + WithoutPortName(port.FriendlyName, port.PortName);
        // On Linux a port is known by its device: "COM1 | Serial port" alone does not say which.
        const std::string& device = port.Info.DevicePath;
        if (!device.empty() && text.find(device) == std::string::npos) text += "  (" + device + ")";
        items.push_back({text, ComStrToInt(port.PortName)});
    }
    // sortPortList: by number, not by text, so COM10 follows COM9.
    std::stable_sort(items.begin(), items.end(),
                     [](const TSerialComboItem& a, const TSerialComboItem& b) { return a.Port < b.Port; });
    return items;
}

int SerialComboIndex(const std::vector<TSerialComboItem>& items, int port) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].Port == port) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace ryvorn
