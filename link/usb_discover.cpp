// SPDX-License-Identifier: MIT
#include "link/usb_discover.h"

#include <algorithm>
#include <cctype>

#include "link/com_port_list.h"

namespace ryvorn {

// Example: "Adapter (COM12)" has the "(COM" at 8 and the ")" at 14, so the digits are "12", the
// port is 12 and the description is "Adapter " with its trailing blank.
TZimraUsbDevice TZimraUsbDevice::FromFriendlyName(const std::string& friendlyName) {
    // The last "(COM": the composed name ends with it, while a description may hold the
    // letters elsewhere.
    const auto open = friendlyName.rfind("(COM");
    // With no "(COM", npos carries through to `close`, and the digits stay empty.
    const auto close = open == std::string::npos ? open : friendlyName.find(')', open);
    const std::string digits =
        close == std::string::npos ? std::string() : friendlyName.substr(open + 4, close - open - 4);
    // "(COM)" gives empty digits and throws. Nine digits at most keep stoi below 2^31, so it
    // cannot overflow.
    const bool valid = !digits.empty() && digits.size() <= 9 &&
                       std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!valid) throw TUsbDiscoverError("no port number in \"" + friendlyName + "\"");
    return {friendlyName.substr(0, open), std::stoi(digits)};
}

void TZimraUsbDevices::Add(const std::string& friendlyName) {
    // FromFriendlyName throws before push_back, so a bad name leaves the list as it was.
    Items_.push_back(TZimraUsbDevice::FromFriendlyName(friendlyName));
}

bool TZimraUsbDevices::HasPort(int32_t port) const {
    return std::any_of(Items_.begin(), Items_.end(),
                       [port](const TZimraUsbDevice& d) { return d.Port == port; });
}

bool IsZimraDevice(const std::string& friendlyName) {
    std::string upper = friendlyName;
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* mark : {"HVR", "KEST", "ZIMRA", "5150"}) {
        if (upper.find(mark) != std::string::npos) return true;
    }
    return false;
}

void TUsbDiscover::Discover() {
    // Clearing first means a throw midway leaves only the names accepted before it.
    Devices_.Clear();
    for (const auto& name : SetupEnumAvailableComPortNames(*Source_, Map_)) {
        if (IsZimraDevice(name)) Devices_.Add(name);
    }
}

}  // namespace ryvorn
