// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "device/modules/block_query_module.h"
#include "device/modules/io_data.h"

namespace ryvorn {

// Interface 120, functions 20 to 23: reading the I/O image and switching I/O.
class TOxSbcIoModule : public TOxBlockQueryModule {
  public:
    TOxSbcIoModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // Info alone if flagged; otherwise Query, Set, Reset.
    void Process() override;
    void CancelRequests() override;

    // 120 20 → exactly 20 bytes: the nine Info values.
    bool Info();
    // 120 21 n {first byte, byte count}×n → exactly 4 + Σ(4 + count) bytes: n and the group
    // headers echoed, then the state bytes of every group.
    bool Query();
    // 120 22 n {I/O number}×n of the Set list → "U".
    bool Set();
    // 120 23 n {I/O number}×n of the Reset list → "U".
    bool Reset();

    // The Query table: at most 8 groups of at most 75 bytes each.
    void SetQueryGroups(std::span<const TBlockRange> groups);
    // The three groups of inputs, outputs and markers from the Info values.
    void SetKindGroups();
    // False (and the list unchanged) for more than 17 numbers.
    bool SetSetList(std::span<const uint16_t> numbers);
    bool SetResetList(std::span<const uint16_t> numbers);

    // The state of one I/O (views and watches). Refreshes the image when the tick differs
    // from the one of the last refresh, or is -1: Info and the three kind groups first when
    // the Query table is empty, then Query. nullopt when that failed or no group holds the
    // number. The watches of one pass share one tick, and with it one Query.
    std::optional<bool> ReadBit(uint16_t number, int32_t tick);
    // Switches one I/O with a Set (on) or Reset (off) of its number alone, leaving the lists
    // as they are; true when acknowledged. No OnUpdate: the caller has the outcome.
    bool SwitchBit(uint16_t number, bool on);

    uint16_t InputSize() const;
    uint16_t OutputSize() const;
    uint16_t MarkerSize() const;
    TIoData Snapshot() const { return Area_.Copy(); }

    TRequestFlag InfoRequest{false};
    TRequestFlag QueryRequest{false};
    TRequestFlag SetRequest{false};
    TRequestFlag ResetRequest{false};

  private:
    bool SendNumbers(uint8_t function, std::span<const uint16_t> numbers, bool raiseUpdate);

    TGuardedArea<TIoData> Area_;
    std::optional<int32_t> RefreshTick_;  // the worker's own
};

}  // namespace ryvorn
