// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <vector>

#include "sim/sim_transfer_faults.h"

namespace ryvorn::sim {

// Label links: four tables of 16-bit entries. Type 0 holds one entry per link, type 1
// 32 entries and type 2 256 entries for every link (index), type 3 one table of the third
// size. A working set the tool reads and writes, and a stored copy that Load and Save
// exchange with it.
class SimLink : public SimTransferModule {
  public:
    static constexpr uint8_t TableTypes = 4;
    using Tables = std::array<std::vector<uint16_t>, TableTypes>;

    explicit SimLink(SimTransferFaults& faults);
    bool Accepts(std::span<const uint8_t> r) const override { return IsFunction(r, 60, 64); }
    std::optional<std::string> Command(const Words& w) override;

    // The entries of one table (type, index) within its type's table, or nullopt when the
    // type or index names none; first and count are checked against the size returned.
    struct Place {
        size_t Start = 0, Size = 0;
    };
    std::optional<Place> Locate(uint8_t type, uint8_t index) const;

    // The tables are sized from these when the interface is made.
    uint8_t LinkCount = 2;
    std::array<uint16_t, 4> Sizes{32, 256, 100, 0};
    Tables Working, Stored;

  protected:
    std::optional<Bytes> Serve(std::span<const uint8_t> r) override;

  private:
    void Fit(Tables& tables) const;
    Bytes Transfer(std::span<const uint8_t> r, bool write);
};

}  // namespace ryvorn::sim
