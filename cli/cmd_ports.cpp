// SPDX-License-Identifier: MIT
// The "ports" subcommand: the serial ports present, under the numbers the settings and
// RYVORN_PORTS use, with the controllers' adapters marked. Needs no controller and opens
// no port.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/field_output.h"
#include "link/com_port_list.h"
#include "link/usb_discover.h"

namespace ryvorn::cli {

namespace {

std::string UsbIds(const TSerialPortInfo& info) {
    // A negative id means no USB id is known. Both must be known, or the result is empty and no
    // USB tag is shown.
    if (info.UsbVendorId < 0 || info.UsbProductId < 0) return {};
    char text[24];
    // Four lowercase hex digits each, joined by a colon.
    std::snprintf(text, sizeof text, "%04x:%04x", info.UsbVendorId, info.UsbProductId);
    return text;
}

// Pads with blanks to the width and never truncates, so a longer text just shifts the rest of the
// line.
std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

void PrintText(const std::vector<TComPort>& ports) {
    if (ports.empty()) {
        std::puts("no serial ports found");
        return;
    }
    size_t pathWidth = 0;
    // The device column is as wide as the longest path, so the descriptions line up.
    for (const auto& p : ports) pathWidth = std::max(pathWidth, p.Info.DevicePath.size());
    for (const auto& p : ports) {
        std::string line =
            Padded(p.PortName, 6) + "  " + Padded(p.Info.DevicePath, pathWidth) + "  " + p.Info.Description;
        // The USB tag appears only for ports with both ids known.
        if (const auto ids = UsbIds(p.Info); !ids.empty()) line += "  [USB " + ids + "]";
        // The controller mark depends on the friendly name, not on the USB ids.
        if (IsZimraDevice(p.FriendlyName)) line += "  [controller]";
        std::puts(line.c_str());
    }
}

void PrintJson(const std::vector<TComPort>& ports) {
    std::vector<std::string> items;
    for (const auto& p : ports) {
        const auto ids = UsbIds(p.Info);
        items.push_back(
            JsonObject({{"", "port", "", std::to_string(p.Port)},
                        {"", "name", p.PortName},
                        {"", "device", p.Info.DevicePath},
                        {"", "description", p.Info.Description},
                        {"", "friendly_name", p.FriendlyName},
                        {"", "usb", ids, ids.empty() ? "null" : ""},
                        {"", "controller", "", IsZimraDevice(p.FriendlyName) ? "true" : "false"}}));
    }
    // All ports go out as one object holding the array, also when the array is empty.
    PrintFields({{"", "ports", "", JsonArray(items)}}, true);
}

}  // namespace

void AddPortsCommand(CLI::App& app) {
    auto json = std::make_shared<bool>(false);
    auto* ports = app.add_subcommand("ports", "List the serial ports with their numbers and descriptions");
    ports->footer(
        "One line per present port, by number: the port name, the device and its description;\n"
        "USB adapters show their vendor and product ids, and the controllers' adapters\n"
        "(descriptions naming HVR, KEST, ZIMRA or 5150) are marked:\n"
        "  COM1    /dev/ttyS0    Serial port\n"
        "  COM100  /dev/ttyUSB0  ZIMRA HVR-5150 USB  [USB 0403:5150]  [controller]\n"
        "Numbers: ttyS<k> is k+1, ttyUSB<k> 100+k, ttyACM<k> 200+k; RYVORN_PORTS\n"
        "(\"7=/dev/pts/3,8=/dev/ttyUSB0\") renumbers a device or names any other one.\n"
        "No port is opened while listing.");
    ports->add_flag("--json", *json, "Print one JSON object with an array of the ports");
    ports->callback([json] {
        const auto source = MakeUdevPortSource();
        // RYVORN_PORTS from the environment renumbers or adds devices in the listing.
        const auto list = SetupEnumAvailableComPorts(*source, SerialPortMap::FromEnvironment());
        if (*json) {
            PrintJson(list);
        } else {
            PrintText(list);
        }
    });
}

}  // namespace ryvorn::cli
