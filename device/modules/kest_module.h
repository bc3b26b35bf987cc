// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "device/ox_module.h"

namespace ryvorn {

// The base of the display modules of the Kest family: both begin with a presence request
// answered "U" when the controller has the function.
class TOxKestModule : public TOxSbcModule {
  public:
    TOxKestModule(int32_t address, TOXProt* protocol, uint8_t interfaceNumber, const char* name);

    void AssignData(TSbcDeviceData& record) override;

    // (interface, 0) → exactly 1 byte; present := it is "U". Function code 1.
    bool Presence();
    bool Present() const { return Present_; }

    TRequestFlag PresenceRequest{false};

  protected:
    uint8_t InterfaceNumber() const { return Interface_; }

  private:
    uint8_t Interface_;
    const char* ModuleName_;
    std::atomic<bool> Present_{false};
};

}  // namespace ryvorn
