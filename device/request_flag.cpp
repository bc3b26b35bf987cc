// SPDX-License-Identifier: MIT
#include "device/request_flag.h"

namespace ryvorn {

TWorkSignal& TWorkSignal::Instance() {
    static TWorkSignal signal;
    return signal;
}

void TWorkSignal::Notify() {
    {
        std::lock_guard lock(Mutex_);
        // Raised under the mutex, so a waiter between checking its predicate and going to sleep
        // cannot miss it.
        ++Generation_;
    }
    Changed_.notify_all();
}

bool TWorkSignal::WaitUntil(uint64_t seen, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(Mutex_);
    // Any change since `seen` counts, so a notification that came before the waiter locked still
    // ends the wait at once.
    const auto notified = [&] { return Generation_.load() != seen; };
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        Changed_.wait(lock, notified);  // no deadline: wait for the notification alone
        return true;
    }
    // False only when the deadline passed with the generation still at `seen`.
    return Changed_.wait_until(lock, deadline, notified);
}

}  // namespace ryvorn
