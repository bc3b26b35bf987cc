// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "sim/sim_transfer_faults.h"

namespace ryvorn::sim {

// Label texts: a working set the tool reads and writes, and a stored copy that Load and
// Save exchange with it.
class SimLabel : public SimTransferModule {
  public:
    explicit SimLabel(SimTransferFaults& faults);
    bool Accepts(std::span<const uint8_t> r) const override { return IsFunction(r, 50, 54); }
    std::optional<std::string> Command(const Words& w) override;

    // Keeps the texts, adding default ones ("Label n") or dropping the last ones.
    void SetCount(uint16_t count);

    uint16_t Length = 20;
    std::vector<std::string> Labels, Stored;

  protected:
    std::optional<Bytes> Serve(std::span<const uint8_t> r) override;

  private:
    Bytes Read(std::span<const uint8_t> r) const;
    Bytes Write(std::span<const uint8_t> r);
};

}  // namespace ryvorn::sim
