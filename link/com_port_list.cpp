// SPDX-License-Identifier: MIT
#include "link/com_port_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "base/log.h"

namespace ryvorn {

namespace {

// A named device is listed only while it is there; stat does not open it.
bool IsCharacterDevice(const std::string& path) {
    struct stat st {};
    // A missing path fails stat, and S_ISCHR leaves out regular files and folders.
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

TComPort MakeEntry(int port, TSerialPortInfo info) {
    TComPort entry;
    entry.Port = port;
    entry.PortName = SerialPortMap::PortName(port);
    // For example, description "USB serial" on port 7 gives "USB serial (COM7)".
    entry.FriendlyName = FriendlyPortName(info.Description, port);
    entry.Info = std::move(info);
    return entry;
}

}  // namespace

std::string FriendlyPortName(const std::string& description, int port) {
    return description + " (" + SerialPortMap::PortName(port) + ")";
}

std::vector<TComPort> SetupEnumAvailableComPorts(TSerialPortSource& source, const SerialPortMap& map) {
    std::vector<TComPort> ports;
    std::set<int> listed;
    for (auto& info : source.Ports()) {
        const int port = map.PortNumber(info.DevicePath);
        // Numbers of 0 or below mean the map has no number for the path.
        if (port <= 0) {
            // Settings can only store numbered ports.
            LogDebug("serial ports: no port number for " + info.DevicePath);
            continue;
        }
        // Two devices with the same number: the first the source lists is kept, and the later ones
        // are dropped.
        if (!listed.insert(port).second) continue;
        ports.push_back(MakeEntry(port, std::move(info)));
    }
    // A named path is added only when no source device already took its number and a character
    // device exists there. Its path serves as both the path and the description.
    for (const auto& [port, path] : map.Named()) {
        if (listed.count(port) || !IsCharacterDevice(path)) continue;
        listed.insert(port);
        ports.push_back(MakeEntry(port, TSerialPortInfo{path, path}));
    }
    // Sorting by number mixes the named entries in among the source's ones. The numbers are unique
    // by now, so stability never decides between entries.
    std::stable_sort(ports.begin(), ports.end(),
                     [](const TComPort& a, const TComPort& b) { return a.Port < b.Port; });
    return ports;
}

std::vector<std::string> SetupEnumAvailableComPortNames(TSerialPortSource& source, const SerialPortMap& map) {
    std::vector<std::string> names;
    for (const auto& port : SetupEnumAvailableComPorts(source, map)) names.push_back(port.FriendlyName);
    return names;
}

int ComStrToInt(const std::string& portName) {
    // Nine digits at most, so the value always fits.
    if (portName.size() <= 3 || portName.size() > 3 + 9) return -1;
    int value = 0;
    for (size_t i = 3; i < portName.size(); ++i) {
        const char c = portName[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace ryvorn
