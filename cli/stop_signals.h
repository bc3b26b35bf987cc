// SPDX-License-Identifier: MIT
#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace ryvorn::cli {

// Ctrl-C (SIGINT) and SIGTERM as a request to end a long command cleanly. Constructed
// before any other thread starts, it blocks both signals in this thread and in every thread
// started afterwards, and one thread of its own waits for them; a signal sets Received()
// and calls onSignal on that thread. The destructor ends the waiter and restores the mask.
class StopSignals {
  public:
    explicit StopSignals(std::function<void()> onSignal);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool Received() const { return Received_; }

  private:
    sigset_t Set_{};
    sigset_t Previous_{};
    std::atomic<bool> Received_{false};
    std::atomic<bool> Ending_{false};
    std::function<void()> OnSignal_;
    std::thread Waiter_;
};

}  // namespace ryvorn::cli
