// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "sim/sim_numbered_store.h"
#include "sim/sim_transfer_faults.h"

namespace ryvorn::sim {

class SimEncryption;

// The recipes: a list of values per recipe number and flash slots. Write requests and long
// replies travel scrambled when a passphrase is set.
class SimRecipe : public SimTransferModule {
  public:
    static constexpr size_t MaxValues = 4096;
    using Recipe = std::vector<int32_t>;

    SimRecipe(SimTransferFaults& faults, const SimEncryption& encryption)
        : SimTransferModule(faults), Encryption_(encryption) {}
    bool Accepts(std::span<const uint8_t> r) const override { return IsFunction(r, 91, 94); }
    std::optional<std::string> Command(const Words& w) override;

    SimNumberedStore<Recipe> Recipes;

  protected:
    std::optional<Bytes> Serve(std::span<const uint8_t> r) override;

  private:
    Bytes Read(std::span<const uint8_t> r);
    Bytes Write(std::span<const uint8_t> r);

    const SimEncryption& Encryption_;
};

}  // namespace ryvorn::sim
