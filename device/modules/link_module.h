// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "device/guarded_area.h"
#include "device/modules/link_data.h"
#include "device/ox_module.h"
#include "device/transfer_job.h"

namespace ryvorn {

class TOxSbcLinkModule;

// The link job of the device, states 9-16: read (9, 10), write (11, 12) with an optional
// save (13, 14), and load followed by a read (15, 16). Chained, it walks every table:
// types 0, 1 and 2 once per link index, then type 3 once.
class TLinkJob : public TTransferJob {
  public:
    explicit TLinkJob(TOxSbcLinkModule& module) : Module_(module) {}

    TJobStep Step(uint8_t state) override;
    void Cancel() override;

    // Set by the starters before they publish the first state.
    std::atomic<bool> Chained{false};
    std::atomic<bool> SaveAfterWrite{false};

  private:
    // After a table's read or write: the next table (`again`), or `end` after the last.
    TJobStep Walk(bool answered, uint8_t again, uint8_t end);

    TOxSbcLinkModule& Module_;
};

// Interface 120, functions 60 to 64: the label link tables, moved in chunks of at most
// 100 entries of one table.
class TOxSbcLinkModule : public TOxSbcModule {
  public:
    static constexpr uint16_t LoadTimeout = 1000;
    static constexpr uint16_t SaveTimeout = 2000;

    TOxSbcLinkModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // Info alone if flagged; otherwise Save if flagged, else Load; then Write if flagged,
    // else Read.
    void Process() override;
    void CancelRequests() override;
    TTransferJob* Job() override { return &Job_; }
    TLinkJob& LinkJob() { return Job_; }

    // 120 60 → exactly 12 bytes: a skipped byte, the link count, four sizes. The counts
    // are kept within the tables' capacities and the tables sized to them.
    bool Info();
    // 120 61 / 120 62 → "U"; "X" is a refusal (status 1).
    bool Load();
    bool Save();
    // 120 63 type index first count → 2 skipped bytes, two skipped words, then count
    // entries; per chunk of at most 100 entries of the current table.
    bool Read();
    // 120 64 type index first count, then count entries → "U".
    bool Write();

    // The table and range of the next read or write.
    void SetTable(uint8_t type, uint8_t index, uint16_t first, uint16_t count);
    // The tables the next write sends (sized as Info sized them).
    void SetTables(std::array<std::vector<uint16_t>, TLinkData::TypeCount> tables);
    // The whole of the current table's index: first 0, count its entries.
    void SelectWholeTable();
    // The next table of a walk over all of them; false after the last (type 3).
    bool NextTable();

    TLinkData Snapshot() const { return Area_.Copy(); }

    TRequestFlag InfoRequest{false};
    TRequestFlag LoadRequest{false};
    TRequestFlag SaveRequest{false};
    TRequestFlag ReadRequest{false};
    TRequestFlag WriteRequest{false};

  private:
    struct TRange {
        uint8_t Type = 0;
        uint8_t Index = 0;
        uint16_t First = 0;
        uint16_t Count = 0;
    };
    // The current range when the tables hold it; otherwise status 1 and OnUpdate.
    bool RangeHeld(uint8_t function, TRange& range);
    template <class Chunk>
    bool TransferChunks(uint8_t function, const TRange& range, Chunk&& chunk);

    TGuardedArea<TLinkData> Area_;
    TLinkJob Job_{*this};
};

}  // namespace ryvorn
