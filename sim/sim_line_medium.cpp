// SPDX-License-Identifier: MIT
#include "sim/sim_line_medium.h"

namespace ryvorn::sim {

SimLineMedium::SimLineMedium(SimController& controller, SimFaults& faults, std::vector<uint8_t> addresses)
    : Line_(controller, faults, std::move(addresses)) {}

// Open_ depends only on OpenFails_, and Opens_ counts only the opens that succeed. The lock is
// released before the base Open is called, and the result is read back through IsOpen.
bool SimLineMedium::Open(uint16_t rx, uint16_t tx) {
    {
        std::lock_guard lock(Mutex_);
        Open_ = !OpenFails_;
        if (Open_) ++Opens_;
    }
    TComMedium::Open(rx, tx);
    return IsOpen();
}

bool SimLineMedium::IsOpen() const {
    std::lock_guard lock(Mutex_);
    return Open_;
}

void SimLineMedium::Close() {
    std::lock_guard lock(Mutex_);
    Open_ = false;
}

void SimLineMedium::SetBreak(bool on) {
    std::lock_guard lock(Mutex_);
    if (on) ++Breaks_;
}

// Counts the bytes at the front of Incoming_ whose arrival time has passed. A front count is
// enough because Write appends bytes in non-decreasing time order. The caller must hold Mutex_.
size_t SimLineMedium::ArrivedLocked(Clock::time_point now) const {
    size_t n = 0;
    while (n < Incoming_.size() && Incoming_[n].At <= now) ++n;
    return n;
}

uint32_t SimLineMedium::Read(uint8_t* buffer, uint32_t count) {
    std::lock_guard lock(Mutex_);
    if (!Open_) return 0;
    // Only bytes that are already due can be read; later ones stay queued, and nothing is read
    // while the medium is closed.
    const size_t n = std::min<size_t>(count, ArrivedLocked(Clock::now()));
    for (size_t i = 0; i < n; ++i) buffer[i] = Incoming_[i].Value;
    Incoming_.erase(Incoming_.begin(), Incoming_.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<uint32_t>(n);
}

uint32_t SimLineMedium::Write(const uint8_t* buffer, uint32_t count) {
    std::lock_guard lock(Mutex_);
    if (!Open_) return 0;
    Written_.insert(Written_.end(), buffer, buffer + count);
    const auto replies = Line_.Feed(std::span<const uint8_t>(buffer, count));
    // The rate is ten bits per byte: at 9600 baud, 10'000'000 / 9600 gives 1041 µs per byte.
    const auto byteTime =
        Baud_ ? std::chrono::microseconds(10'000'000 / Baud_) : std::chrono::microseconds(0);
    // New replies queue behind any bytes still on their way, which keeps the arrival times ordered
    // for ArrivedLocked.
    auto at = std::max(Clock::now(), Incoming_.empty() ? Clock::now() : Incoming_.back().At);
    for (const auto& r : replies) {
        at += r.Delay;
        for (size_t i = 0; i < r.Data.size(); ++i) {
            // The gap is added before the byte at index GapBefore, on top of that byte's own time.
            if (r.GapBefore && *r.GapBefore == i) at += r.Gap;
            at += byteTime;
            Incoming_.push_back({at, r.Data[i]});
        }
    }
    // Wakes WaitForData, whose wait target may now be an earlier byte.
    Arrival_.notify_all();
    return count;
}

void SimLineMedium::Purge() {
    // Only what has arrived is in the driver's queue; bytes still on their way come later.
    std::lock_guard lock(Mutex_);
    Incoming_.erase(Incoming_.begin(),
                    Incoming_.begin() + static_cast<std::ptrdiff_t>(ArrivedLocked(Clock::now())));
}

uint32_t SimLineMedium::ClearErrors() {
    std::lock_guard lock(Mutex_);
    // RxdQue_ becomes the count of bytes already due, the error mask is cleared, and 0 is always
    // returned.
    RxdQue_ = static_cast<uint32_t>(ArrivedLocked(Clock::now()));
    LastErrorMask_ = 0;
    return 0;
}

// Refreshes RxdQue_ through ClearErrors before returning it, so the value is the count of bytes
// arrived by now.
uint32_t SimLineMedium::GetRxdQue() { return ClearErrors(), RxdQue_; }

bool SimLineMedium::WaitForData(std::chrono::milliseconds timeout) {
    std::unique_lock lock(Mutex_);
    const auto deadline = SteadyDeadline(timeout);
    for (;;) {
        if (!Open_) return false;
        const auto now = Clock::now();
        if (ArrivedLocked(now) > 0) return true;
        if (now >= deadline) return false;
        // Sleep until the next byte is due or the deadline, whichever comes first.
        auto until = deadline;
        if (!Incoming_.empty()) until = std::min(until, Incoming_.front().At);
        // Wakes at the earliest byte's time, at the deadline or on a notify from Write, then
        // checks again; a spurious wake simply loops.
        Arrival_.wait_until(lock, until);
    }
}

Bytes SimLineMedium::Written() const {
    std::lock_guard lock(Mutex_);
    return Written_;
}

}  // namespace ryvorn::sim
