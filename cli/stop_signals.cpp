// SPDX-License-Identifier: MIT
#include "cli/stop_signals.h"

namespace ryvorn::cli {

StopSignals::StopSignals(std::function<void()> onSignal) : OnSignal_(std::move(onSignal)) {
    sigemptyset(&Set_);
    sigaddset(&Set_, SIGINT);
    sigaddset(&Set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &Set_, &Previous_);
    Waiter_ = std::thread([this] {
        int signal = 0;
        // The destructor wakes the waiter with a SIGTERM of its own; Ending_ tells it apart.
        while (sigwait(&Set_, &signal) == 0) {
            if (Ending_) return;
            Received_ = true;
            if (OnSignal_) OnSignal_();
        }
    });
}

StopSignals::~StopSignals() {
    Ending_ = true;
    pthread_kill(Waiter_.native_handle(), SIGTERM);
    Waiter_.join();
    pthread_sigmask(SIG_SETMASK, &Previous_, nullptr);
}

}  // namespace ryvorn::cli
