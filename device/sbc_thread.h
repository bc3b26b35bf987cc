// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "device/main_thread_invoker.h"
#include "device/module_availability.h"

namespace ryvorn {

class TOxSbcDevice;

// The worker thread: all traffic with the controller runs here. Each cycle lets the
// device identify the controller, serve the request flags of its modules or advance
// its job; around that it raises the System Interface poll every 2 s, runs a module
// discovery when asked, and offers the pause handshake through which the main thread
// takes the link for itself.
//
// It never spins: a cycle that sent nothing waits until a request flag is raised (or
// anything else that gives it work), the next System poll or the job watchdog's
// deadline is due, or it is paused or stopped. With flags raised it cycles as fast as the controller answers.
class TSbcThread {
  public:
    using ThreadEvent = std::function<void(TSbcThread& thread)>;
    using ScanEvent = std::function<void(TSbcThread& thread, const TModuleAvailability& table)>;

    static constexpr auto SystemPollPeriod = std::chrono::milliseconds(2000);
    // How long Stop waits after the grace time: long enough for any request on the line
    // to end within its own time-outs (the longest, a flash erase, takes 5 s).
    static constexpr auto StopBound = std::chrono::milliseconds(6000);

    // The thread starts paused, as the main window creates it; Pause(false) releases it.
    explicit TSbcThread(TMainThreadInvoker& invoker);
    ~TSbcThread();
    TSbcThread(const TSbcThread&) = delete;
    TSbcThread& operator=(const TSbcThread&) = delete;

    // Ends the thread: it finishes the request on the line and leaves its loop; a
    // hand-over it waits for is given up. On the main thread the wait serves hand-overs.
    // After the grace time it waits the bound more, then says so and leaves the thread
    // to itself: false. A thread left so owns the state it uses (this object may go),
    // never reaches the invoker again, and ends when its request does; the device and
    // the protocol it was using must outlive that request.
    bool Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(1000),
              std::chrono::milliseconds bound = StopBound);

    // Call these while the thread is paused (or before it runs); the discovery device
    // may also be chosen by the OnBeforeDeviceScan handler.
    void SetDevice(TOxSbcDevice* device);
    void SetAlternateDevice(TOxSbcDevice* device);
    void SetDiscoveryDevice(TOxSbcDevice* device);
    TOxSbcDevice* Device() const;

    void RequestDiscovery(bool requested);

    // On the main thread. Pausing waits until the thread has parked between cycles,
    // serving its hand-overs meanwhile; false when the watchdog (5 s) expired first:
    // the thread may still be using the modules, and the caller must leave them alone.
    // Called from inside work this thread handed over (the thread waits for it and
    // cannot park), it returns false at once. Either way the thread parks when it can.
    bool Pause(bool on);
    bool Paused() const;
    void SetPauseWatchdog(std::chrono::milliseconds watchdog) { PauseWatchdog_ = watchdog; }
    // The period of the System Interface poll (tests lengthen it).
    void SetSystemPollPeriod(std::chrono::milliseconds period);

    // Runs work on the main thread and waits for it; module event handlers use it to
    // reach the user interface. What work throws is thrown here. Skipped (false) once
    // the thread is being stopped.
    bool Synchronize(const std::function<void()>& work);

    void SetOnBeforeDeviceScan(ThreadEvent handler);
    void SetOnAfterDeviceScan(ScanEvent handler);
    void SetOnDeviceFound(ThreadEvent handler);
    // Called at the end of every cycle with the device (the watch list's refresh).
    void SetOnCycle(std::function<void(TOxSbcDevice&)> hook);

    uint64_t Cycles() const;
    // The availability table of the last discovery.
    TModuleAvailability LastAvailability() const;

    // The discovery walk on a device, exposed for tests: the exact requests of every pass.
    TModuleAvailability Discover(TOxSbcDevice& device);

  private:
    // Everything the thread touches, shared with it: a thread left by Stop keeps it.
    struct TState;
    bool WaitFinished(std::chrono::milliseconds bound);

    TMainThreadInvoker& Invoker_;
    std::shared_ptr<TState> State_;
    std::chrono::milliseconds PauseWatchdog_{5000};
    std::thread Thread_;
    bool Ended_ = false;  // Stop has joined the thread
};

}  // namespace ryvorn
