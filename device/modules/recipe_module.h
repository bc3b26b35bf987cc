// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/modules/scrambled_module.h"
#include "device/transfer_job.h"

namespace ryvorn {

class TOxSbcRecipeModule;

// Moving a recipe between the tool and the controller: load from flash then read, write
// (and save), read, verify.
class TRecipeJob : public TTransferJob {
  public:
    enum State : uint8_t {
        LoadWatch = 28,
        Load,
        SaveWatch,
        Save,
        WriteWatch,
        Write,
        ReadWatch,
        Read,
        VerifyWatch,
        Verify,
    };

    explicit TRecipeJob(TOxSbcRecipeModule& module) : Module_(module) {}

    TJobStep Step(uint8_t state) override;
    void Cancel() override { SaveAfterWrite_ = false; }
    // The starters' parameter, stored before the first state is published.
    void Prepare(bool saveAfterWrite) { SaveAfterWrite_ = saveAfterWrite; }

  private:
    TOxSbcRecipeModule& Module_;
    std::atomic<bool> SaveAfterWrite_{false};
};

// Interface 120, functions 91 to 94: the recipes of the controller, value by value.
class TOxSbcRecipeModule : public TOxScrambledModule {
  public:
    static constexpr uint16_t SaveTimeout = 2000;
    static constexpr uint16_t LoadTimeout = 1000;

    TOxSbcRecipeModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // Only the first flagged of Save, Load, Write, Read, Verify.
    void Process() override;
    void CancelRequests() override;
    TTransferJob* Job() override { return &Job_; }

    // 120 91 recipe 1 index, per value from index 0 until "X"; the values start afresh.
    // A value's reply is exactly 12 bytes: total, recipe, 1, index, value.
    bool Read();
    // The same requests, compared with the stored values; a difference is status 2 with
    // the verify result not equal.
    bool Verify();
    // 120 92 recipe 1 index value, scrambled, per stored value.
    bool Write();
    // 120 94 recipe second (2000 ms).
    bool Save();
    // 120 93 recipe second (1000 ms).
    bool Load();

    // The recipe transfer record (number, flash slot, values), copied under the lock.
    TSbcRecipe Snapshot() const;
    void SetRecipe(TSbcRecipe recipe);
    // The recipe number, and the flash slot unless nullopt; `empty` also drops the values.
    void SetNumbers(uint8_t recipe, std::optional<uint8_t> second, bool empty = false);
    TVerifyResult VerifyResult() const;

    TRequestFlag SaveRequest{false};
    TRequestFlag LoadRequest{false};
    TRequestFlag WriteRequest{false};
    TRequestFlag ReadRequest{false};
    TRequestFlag VerifyRequest{false};

  private:
    friend class TOxSbcDevice;  // the starters store their parameters in the job

    // One value's exchange, descrambled; status ok also for the end "X".
    bool ReadValue(uint8_t function, uint32_t index, uint8_t recipe, uint16_t& total, int32_t& value);

    TRecipeJob Job_;
};

}  // namespace ryvorn
