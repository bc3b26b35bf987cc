// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "link/com_medium.h"

namespace ryvorn::testing {

// The open and close of a test transport that has no device behind it: a flag, and the
// base step that fires OnOpen. Test media derive from it and add their bytes.
class OpenFlagMedium : public TComMedium {
  public:
    bool Open(uint16_t rx, uint16_t tx) override {
        Open_ = true;
        TComMedium::Open(rx, tx);
        return true;
    }
    bool IsOpen() const override { return Open_; }
    void Close() override { Open_ = false; }

  protected:
    bool Open_ = false;
};

}  // namespace ryvorn::testing
