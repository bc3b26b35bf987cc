// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "device/display_bitmap.h"
#include "device/guarded_area.h"
#include "device/modules/user_interface_data.h"
#include "device/ox_module.h"

namespace ryvorn {

// Interface 120, functions 10 to 12: the front panel's display, mirrored band by band, and
// the keys pressed on the tool's picture of it.
class TOxSbcUiModule : public TOxSbcModule {
  public:
    TOxSbcUiModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // Info alone if flagged; otherwise read band, then read partial band.
    void Process() override;
    void CancelRequests() override;

    // 120 10 → exactly 16 bytes: six display parameters from byte 2 (a seventh is skipped).
    // Valid is cleared first and set by a good reply.
    bool Info();
    // 120 11 key band → at least 6 bytes: the value, then one byte per column from column 0.
    // OnUpdate(11) when the eighth band was read, then OnUpdate(4) always.
    bool ReadBand();
    // 120 12 key band → at least 7 bytes: the value, the first column, its column bytes.
    // OnUpdate(4) when the eighth band was read, then OnUpdate(11) always.
    bool ReadPartialBand();

    // The key goes to the controller with the next display read, once.
    void PressKey(uint8_t key);
    void SetBand(uint8_t band);

    bool Valid() const;
    TUiData Snapshot() const { return Area_.Copy(); }
    const TDisplayBitmap& Display() const { return *Display_; }

    TRequestFlag InfoRequest{false};
    TRequestFlag ReadBandRequest{false};
    TRequestFlag ReadPartialBandRequest{false};

  private:
    bool ReadDisplay(bool partial);

    TGuardedArea<TUiData> Area_;
    TDisplayBitmap* Display_ = nullptr;
};

}  // namespace ryvorn
