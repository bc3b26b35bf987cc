// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "sim/sim_transfer_faults.h"

namespace ryvorn::sim {

// The printer: its layouts (a working text each and a stored copy that Load and Save
// exchange for the selected layout) and the ticket text its output sends to the PC,
// which a Query collects.
class SimPrinter : public SimTransferModule {
  public:
    explicit SimPrinter(SimTransferFaults& faults);
    bool Accepts(std::span<const uint8_t> r) const override { return IsFunction(r, 110, 116); }
    std::optional<std::string> Command(const Words& w) override;

    uint8_t LayoutCount = 4, Columns = 40, Rows = 20, LabelWidth = 16;
    bool Absent = false;  // Info answers "W": no printer fitted
    size_t Selected = 0;  // the selected layout, from 0
    std::vector<std::string> Layouts, Stored;
    std::string Ticket;  // printed since the last Query

  protected:
    std::optional<Bytes> Serve(std::span<const uint8_t> r) override;

  private:
    Bytes Info(std::span<const uint8_t> r) const;
    Bytes Query(std::span<const uint8_t> r);
    Bytes ReadLayout(std::span<const uint8_t> r) const;
    Bytes WriteLayout(std::span<const uint8_t> r);
};

}  // namespace ryvorn::sim
