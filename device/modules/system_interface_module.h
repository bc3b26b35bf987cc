// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "device/guarded_area.h"
#include "device/modules/system_interface_data.h"
#include "device/ox_module.h"

namespace ryvorn {

// Interface 120, function 1: the system counters. Its Info is what keeps a connection
// probed: the worker raises the flag every 2 s and the main window clears it after a good
// Info.
class TOxSbcSysModule : public TOxSbcModule {
  public:
    TOxSbcSysModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // Info if flagged.
    void Process() override;
    void CancelRequests() override;

    // 120 1 → exactly 14 bytes: Resets, alive time and up time, 32 bits each.
    bool Info();

    TSysInterfaceData Snapshot() const { return Area_.Copy(); }

    TRequestFlag InfoRequest{false};

  private:
    TGuardedArea<TSysInterfaceData> Area_;
};

}  // namespace ryvorn
