// SPDX-License-Identifier: MIT
#include <libudev.h>

#include "base/log.h"
#include "link/device_monitor.h"

namespace ryvorn {

namespace {

// Holds one reference to a udev context and one to a monitor that watches tty devices, and
// releases both when destroyed; copying is deleted so that the same references are never released
// twice.
class TUdevDeviceMonitor : public TDeviceMonitor {
  public:
    TUdevDeviceMonitor(udev* context, udev_monitor* monitor) : Context_(context), Monitor_(monitor) {}
    ~TUdevDeviceMonitor() override {
        // The monitor goes first, before the context it was created from.
        udev_monitor_unref(Monitor_);
        udev_unref(Context_);
    }
    TUdevDeviceMonitor(const TUdevDeviceMonitor&) = delete;
    TUdevDeviceMonitor& operator=(const TUdevDeviceMonitor&) = delete;

    // The caller polls this descriptor and calls Receive once it is readable.
    int Descriptor() const override { return udev_monitor_get_fd(Monitor_); }

    // The monitor's socket does not block: with nothing waiting the read returns null.
    std::optional<TDeviceChange> Receive() override {
        udev_device* device = udev_monitor_receive_device(Monitor_);
        if (!device) return std::nullopt;
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        // A missing action or node becomes an empty string, and the text is copied before the
        // device is released.
        TDeviceChange change{action ? action : "", node ? node : ""};
        udev_device_unref(device);
        return change;
    }

  private:
    udev* Context_;
    udev_monitor* Monitor_;
};

}  // namespace

std::unique_ptr<TDeviceMonitor> OpenUdevDeviceMonitor() {
    udev* context = udev_new();
    if (!context) {
        LogDebug("device monitor: udev is not available");
        return nullptr;
    }
    // The "udev" source reports devices after udev has processed them.
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        LogDebug("device monitor: cannot watch the tty devices");
        // On a partial setup only what was acquired is released.
        if (monitor) udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<TUdevDeviceMonitor>(context, monitor);
}

}  // namespace ryvorn
