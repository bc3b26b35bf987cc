// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace ryvorn {

class TOxModule;

// What one step of a transfer job did; the device applies it to its job state.
struct TJobStep {
    enum class Outcome : uint8_t {
        Advance,  // go to Next; the watchdog runs for WatchdogMs, or stops when 0
        Failed,   // the operation answered with a bad status: the job times out next cycle
        Retry,    // no answer: the same step runs again next cycle until the watchdog expires
    };
    Outcome Result = Outcome::Retry;
    uint8_t Next = 0;
    int32_t WatchdogMs = 0;
};

// A state that only starts the watchdog for the next one.
constexpr TJobStep Watch(int32_t watchdogMs, uint8_t next) {
    return {TJobStep::Outcome::Advance, next, watchdogMs};
}
constexpr TJobStep Advance(uint8_t next, int32_t watchdogMs = 0) {
    return {TJobStep::Outcome::Advance, next, watchdogMs};
}
constexpr TJobStep Fail() { return {TJobStep::Outcome::Failed, 0, 0}; }

// The three outcomes of a step that ran a module operation: done (answered, status ok)
// goes on to `next`; answered with another status fails the job; no answer retries.
TJobStep AfterOperation(bool answered, const TOxModule& module, uint8_t next, int32_t watchdogMs = 0);

// One kind of transfer (labels, links, programs, recipes, printer layouts): its starters
// store the parameters and publish the first state through the device; each cycle of
// the worker then runs Step for the current state until the job is back at state 0. The
// module that owns the job runs its operations; the job table (job_states.h) says which
// states belong to which module.
class TTransferJob {
  public:
    virtual ~TTransferJob() = default;
    // Runs the step of `state` once. A state the job does not know fails it.
    virtual TJobStep Step(uint8_t state) = 0;
    // The device cancels everything (a job that failed or timed out): forget what the
    // job was in the middle of.
    virtual void Cancel() {}
};

}  // namespace ryvorn
