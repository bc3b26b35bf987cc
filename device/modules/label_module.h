// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/guarded_area.h"
#include "device/modules/label_data.h"
#include "device/ox_module.h"
#include "device/transfer_job.h"

namespace ryvorn {

class TOxSbcLabelModule;

// The label job of the device, states 1-8: read (1, 2), write (3, 4) with an optional
// save (5, 6), and load followed by a read (7, 8).
class TLabelJob : public TTransferJob {
  public:
    explicit TLabelJob(TOxSbcLabelModule& module) : Module_(module) {}

    TJobStep Step(uint8_t state) override;
    void Cancel() override { SaveAfterWrite = false; }

    // Set by the starters before they publish the first state.
    std::atomic<bool> SaveAfterWrite{false};

  private:
    TOxSbcLabelModule& Module_;
};

// Interface 120, functions 50 to 54: the controller's label texts, moved in chunks of
// whole labels that fit into one frame.
class TOxSbcLabelModule : public TOxSbcModule {
  public:
    static constexpr uint16_t LoadTimeout = 1000;
    static constexpr uint16_t SaveTimeout = 2000;

    TOxSbcLabelModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // Info alone if flagged; otherwise Save if flagged, else Load; then Write if flagged,
    // else Read. Without an OnUpdate handler a flag is cleared once its operation answered.
    void Process() override;
    void CancelRequests() override;
    TTransferJob* Job() override { return &Job_; }
    TLabelJob& LabelJob() { return Job_; }

    // 120 50 → exactly 6 bytes: label length, label count. The label list is emptied
    // first: its labels belong to whatever the controller held before.
    bool Info();
    // 120 51 / 120 52 → "U": the controller's working labels from / to its store.
    bool Load();
    bool Save();
    // 120 53 first number → per chunk two skipped words, then the label characters: a
    // zero byte ends a label, and so does reaching the label length. A read from label 0
    // starts the list afresh.
    bool Read();
    // 120 54 first number, then each label padded with spaces to the label length → "U".
    // The number is cut to the labels the list holds.
    bool Write();

    // The range of the next read or write.
    void SetRange(uint16_t first, uint16_t number);
    // The labels the next write sends.
    void SetLabels(std::vector<std::string> labels);

    uint16_t LabelLength() const;
    uint16_t LabelCount() const;
    TLabelData Snapshot() const { return Area_.Copy(); }

    TRequestFlag InfoRequest{false};
    TRequestFlag LoadRequest{false};
    TRequestFlag SaveRequest{false};
    TRequestFlag ReadRequest{false};
    TRequestFlag WriteRequest{false};

  private:
    // The chunking of a read or write; false (status 1, OnUpdate, no frame) when the
    // label length does not allow one.
    bool ChunkingAllowed(uint8_t function, uint16_t perChunk, uint16_t length);

    TGuardedArea<TLabelData> Area_;
    TLabelJob Job_{*this};
};

// The labels of one read reply, from the read position on: at most `wanted` labels of at
// most `length` characters; a partial label at the end counts.
std::vector<std::string> SplitLabels(std::span<const uint8_t> characters, uint16_t length, uint16_t wanted);

}  // namespace ryvorn
