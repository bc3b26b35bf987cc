// SPDX-License-Identifier: MIT
// Serial port enumeration through libudev. Only the device database is read: no port is
// opened, because opening and closing a tty toggles DTR and RTS, which can reset the
// device behind it or disturb a link that is running on it.
#include <libudev.h>

#include <exception>
#include <memory>
#include <string>

#include "base/log.h"
#include "link/serial_port_source.h"

namespace ryvorn {

namespace {

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

std::string Text(const char* value) { return value ? value : ""; }

std::string Joined(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    // Many products already begin with the maker's name.
    if (second.rfind(first, 0) == 0) return second;
    return first + " " + second;
}

int HexId(const char* value) {
    if (!value) return -1;
    try {
        size_t used = 0;
        const int id = std::stoi(value, &used, 16);
        return used > 0 && id >= 0 && id <= 0xFFFF ? id : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

// The adapter's own strings come first: a controller's adapter carries the maker's name
// there, which the hardware database (named after the chip maker) does not know.
void DescribeUsb(udev_device* usb, TSerialPortInfo& info) {
    info.UsbVendorId = HexId(udev_device_get_sysattr_value(usb, "idVendor"));
    info.UsbProductId = HexId(udev_device_get_sysattr_value(usb, "idProduct"));
    info.Description = Joined(Text(udev_device_get_sysattr_value(usb, "manufacturer")),
                              Text(udev_device_get_sysattr_value(usb, "product")));
    if (info.Description.empty()) {
        info.Description = Joined(Text(udev_device_get_property_value(usb, "ID_VENDOR_FROM_DATABASE")),
                                  Text(udev_device_get_property_value(usb, "ID_MODEL_FROM_DATABASE")));
    }
    if (info.Description.empty()) info.Description = "USB serial adapter";
}

// Virtual terminals, the console and the pty multiplexer have no parent device; the
// legacy UART driver registers a placeholder for every possible port, which reports
// the port type 0 (unknown) when no chip answers there.
bool IsPresentSerialPort(udev_device* tty) {
    if (!udev_device_get_devnode(tty) || !udev_device_get_parent(tty)) return false;
    const char* type = udev_device_get_sysattr_value(tty, "type");
    return !type || std::string(type) != "0";
}

class TUdevPortSource : public TSerialPortSource {
  public:
    std::vector<TSerialPortInfo> Ports() override {
        std::vector<TSerialPortInfo> ports;
        UdevPtr<udev> context(udev_new());
        if (!context) {
            LogDebug("serial ports: udev is not available");
            return ports;
        }
        UdevPtr<udev_enumerate> scan(udev_enumerate_new(context.get()));
        if (!scan || udev_enumerate_add_match_subsystem(scan.get(), "tty") < 0 ||
            udev_enumerate_scan_devices(scan.get()) < 0) {
            LogDebug("serial ports: udev cannot list the tty devices");
            return ports;
        }
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan.get())) {
            UdevPtr<udev_device> tty(
                udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
            if (!tty || !IsPresentSerialPort(tty.get())) continue;
            TSerialPortInfo info;
            info.DevicePath = udev_device_get_devnode(tty.get());
            // The parent is owned by the child device: not unreferenced here.
            if (udev_device* usb =
                    udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_device")) {
                DescribeUsb(usb, info);
            } else {
                info.Description = Text(udev_device_get_property_value(tty.get(), "ID_MODEL_FROM_DATABASE"));
                if (info.Description.empty()) info.Description = "Serial port";
            }
            ports.push_back(std::move(info));
        }
        return ports;
    }
};

}  // namespace

std::unique_ptr<TSerialPortSource> MakeUdevPortSource() { return std::make_unique<TUdevPortSource>(); }

}  // namespace ryvorn
