// SPDX-License-Identifier: MIT
#include "link/auto_reset_event.h"

#include "base/timeout.h"

namespace ryvorn {

// The flag is set under the lock so a waiter between its check and its sleep cannot miss it. With
// no waiter the flag stays set, and the next wait returns at once.
void AutoResetEvent::Signal() {
    {
        std::lock_guard lock(Mutex_);
        Signalled_ = true;
    }
    Cond_.notify_one();
}

void AutoResetEvent::Reset() {
    std::lock_guard lock(Mutex_);
    Signalled_ = false;
}

bool AutoResetEvent::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    // time_point::max() stands for no deadline, so the untimed wait is used instead of wait_until.
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        Wait();
        return true;
    }
    std::unique_lock lock(Mutex_);
    // A time-out leaves the flag as it was; only a successful wait clears it, so one Signal
    // releases one wait.
    if (!Cond_.wait_until(lock, deadline, [this] { return Signalled_; })) return false;
    Signalled_ = false;
    return true;
}

bool AutoResetEvent::Wait(std::chrono::milliseconds timeout) {
    // A "practically endless" time-out saturates to an endless wait.
    return WaitUntil(SteadyDeadline(timeout));
}

void AutoResetEvent::Wait() {
    std::unique_lock lock(Mutex_);
    Cond_.wait(lock, [this] { return Signalled_; });
    Signalled_ = false;
}

}  // namespace ryvorn
