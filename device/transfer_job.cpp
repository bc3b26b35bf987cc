// SPDX-License-Identifier: MIT
#include "device/transfer_job.h"

#include "device/ox_module.h"

namespace ryvorn {

TJobStep AfterOperation(bool answered, const TOxModule& module, uint8_t next, int32_t watchdogMs) {
    // No answer gives the default step, Retry, so the state reruns until the watchdog expires.
    if (!answered) return {};
    if (module.Status() != TOxModuleStatus::Ok) return Fail();
    return Advance(next, watchdogMs);
}

}  // namespace ryvorn
