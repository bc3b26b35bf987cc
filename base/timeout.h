// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>

namespace ryvorn {

// A millisecond deadline on the steady clock, so that midnight and changes of the
// wall clock never shorten or stretch a wait. Start(0) never expires; a negative
// start expires at once.
class TTimeout {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~TTimeout() = default;

    virtual void Start(int32_t milliseconds);
    // 0 once passed, 65535 while a minute or more is left, else the milliseconds left.
    virtual uint32_t Remaining() const;
    bool Expired() const;
    bool Active() const { return Active_; }

    // A deadline that is not active sets no limit.
    bool Unlimited() const { return !Active_; }
    // Exact time left, for waits that block on poll() or a condition variable;
    // std::chrono::milliseconds::max() while not active: never add it to a time point,
    // pass it to SteadyDeadline or wait until Deadline() instead.
    std::chrono::milliseconds Left() const;
    // The time point to wait until; time_point::max() while not active.
    Clock::time_point Deadline() const { return Active_ ? Deadline_ : Clock::time_point::max(); }

  private:
    bool Active_ = false;
    Clock::time_point Deadline_{};
};

// Now plus a time-out, saturating at time_point::max(): a "practically endless"
// time-out (milliseconds::max(), an inactive TTimeout's Left()) would overflow the sum.
std::chrono::steady_clock::time_point SteadyDeadline(std::chrono::milliseconds timeout);

}  // namespace ryvorn
