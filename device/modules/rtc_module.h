// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "device/date_time.h"
#include "device/guarded_area.h"
#include "device/modules/rtc_data.h"
#include "device/ox_module.h"

namespace ryvorn {

// Interface 1: the controller's real-time clock. It has no Info and no progress, but it
// sits among the controller modules and is cancelled with them.
class TRtcModule : public TOxSbcModule {
  public:
    TRtcModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // Read, then Write. Without an OnUpdate handler a flag is cleared once its operation
    // got a reply.
    void Process() override;
    void CancelRequests() override;

    // 1 1 → exactly 8 bytes: the six packed-decimal clock bytes from byte 2.
    bool Read();
    // 1 2 and the six bytes of the clock to write → "U".
    bool Write();

    void SetClockToWrite(const TDateTime& value);
    TDateTime ClockRead() const;
    // The last Read succeeded and gave an existing date.
    bool HasDate() const { return HasDate_; }
    TRtcData Snapshot() const { return Area_.Copy(); }

    TRequestFlag ReadRequest{false};
    TRequestFlag WriteRequest{false};

  private:
    TGuardedArea<TRtcData> Area_;
    std::atomic<bool> HasDate_{false};
};

}  // namespace ryvorn
