// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "device/modules/block_query_module.h"
#include "device/modules/indicator_data.h"

namespace ryvorn {

class TOXcFunc;

// The four bytes of an entry at the read position: decimals and flags, then the value.
TIndicatorEntry DecodeIndicatorEntry(TOXcFunc& reply);

// Interface 120, functions 40 and 41: the controller's indicators.
class TOxSbcIndicatorModule : public TOxBlockQueryModule {
  public:
    TOxSbcIndicatorModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // Info alone if flagged; otherwise Query. Without an OnUpdate handler a flag is cleared
    // once its operation got a reply.
    void Process() override;
    void CancelRequests() override;

    // 120 40 → exactly 6 bytes: the count and a second value.
    bool Info();
    // 120 41 n {first, count}×n → exactly 4 + Σ(4 + 4 × count) bytes.
    bool Query();

    // The Query table: at most 8 blocks of at most 99 entries each.
    void SetQueryBlocks(std::span<const TBlockRange> blocks);

    // One indicator (views and watches), numbered from 1: a query of one block of one entry
    // at index - 1, leaving the table as it is. nullopt unless the reply was of the expected
    // form (and for index 0). No OnUpdate: the caller has the outcome.
    std::optional<TIndicatorEntry> ReadIndicator(uint16_t index);

    uint16_t Count() const;
    TIndicatorData Snapshot() const { return Area_.Copy(); }

    TRequestFlag InfoRequest{false};
    TRequestFlag QueryRequest{false};

  private:
    TGuardedArea<TIndicatorData> Area_;
};

}  // namespace ryvorn
