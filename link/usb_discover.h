// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/serial_port_map.h"
#include "link/serial_port_source.h"

namespace ryvorn {

// A friendly name the port number cannot be read from; the USB setup page shows it.
class TUsbDiscoverError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A controller's USB adapter: its description and the number of its serial port.
struct TZimraUsbDevice {
    // From a friendly name "<description>(COM<n>)": the description is everything before
    // the last "(COM" (a trailing blank included), the port the number up to the ")".
    // Throws TUsbDiscoverError when there is no such number.
    static TZimraUsbDevice FromFriendlyName(const std::string& friendlyName);

    std::string Description;
    int32_t Port = 0;
};

class TZimraUsbDevices {
  public:
    int Count() const { return static_cast<int>(Items_.size()); }
    const TZimraUsbDevice& Item(int index) const { return Items_.at(static_cast<size_t>(index)); }
    // Throws TUsbDiscoverError for a friendly name without a port number.
    void Add(const std::string& friendlyName);
    void Clear() { Items_.clear(); }
    bool HasPort(int32_t port) const;

  private:
    std::vector<TZimraUsbDevice> Items_;
};

// Whether a friendly name marks one of the maker's controllers: its upper-case form
// contains "HVR", "KEST", "ZIMRA" or "5150".
bool IsZimraDevice(const std::string& friendlyName);

// Finds the controllers among the present serial ports.
class TUsbDiscover {
  public:
    TUsbDiscover(std::shared_ptr<TSerialPortSource> source, SerialPortMap map)
        : Source_(std::move(source)), Map_(std::move(map)) {}

    // Lists the ports afresh; Devices() then holds the controllers' adapters. Throws
    // TUsbDiscoverError (the list then holds the entries before the faulty one).
    void Discover();
    const TZimraUsbDevices& Devices() const { return Devices_; }

  private:
    std::shared_ptr<TSerialPortSource> Source_;
    SerialPortMap Map_;
    TZimraUsbDevices Devices_;
};

}  // namespace ryvorn
