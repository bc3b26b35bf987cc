// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "link/device_monitor.h"
#include "link/poll_thread.h"

namespace ryvorn {

// Reports serial adapters coming and going, so that the application can rebuild a USB
// link when its adapter is back. Watching ttys rather than every USB device means an
// arrival is raised once the port can be opened, and a mouse plugged in raises nothing.
//
// The events run on the component's own poll thread: the application hands them to its
// main thread. Set the handlers before Start; they must not call Stop.
class TComponentUSB {
  public:
    // The event codes the handlers receive.
    static constexpr int DeviceArrival = 0x8000;
    static constexpr int DeviceRemoveComplete = 0x8004;

    using TUsbEvent = std::function<void(TComponentUSB& sender, int eventCode)>;

    explicit TComponentUSB(std::unique_ptr<TDeviceMonitor> monitor) : Monitor_(std::move(monitor)) {}
    ~TComponentUSB() { Stop(); }
    TComponentUSB(const TComponentUSB&) = delete;
    TComponentUSB& operator=(const TComponentUSB&) = delete;

    TUsbEvent OnArrival;
    TUsbEvent OnRemoval;
    // What a handler threw; without it the failure is logged.
    std::function<void(std::exception_ptr)> OnException;

    // Starts watching; false without a monitor or when already watching.
    bool Start();
    // Ends the watch; a handler in progress finishes first.
    void Stop() { Thread_.Stop(); }

  private:
    void Drain();
    void Raise(const TUsbEvent& handler, int code);

    std::unique_ptr<TDeviceMonitor> Monitor_;
    TPollThread Thread_;
};

}  // namespace ryvorn
