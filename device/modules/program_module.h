// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "device/modules/scrambled_module.h"
#include "device/transfer_job.h"

namespace ryvorn {

class TOXcFunc;
class TOxSbcProgramModule;

// Reads one program line at the read position of a descrambled reply: total line count,
// step, instruction, a skipped byte, the parameter count the line states, A, B (only
// when the interpreter keeps it, else 0) and as many parameters as the instruction takes.
// False when the instruction is not in the catalogue or the reply is shorter than the
// line it announces.
bool DecodeProgramLine(TOXcFunc& reply, bool withOptionMask, uint16_t& total, TProgramStep& line);

// Moving a program between the tool and the controller: load from flash then read, read,
// (clear,) write (and save), verify.
class TProgramJob : public TTransferJob {
  public:
    enum State : uint8_t {
        LoadWatch = 17,
        Load,
        ReadWatch,
        Read,
        WriteStart,
        Clear,
        Write,
        SaveWatch,
        Save,
        VerifyWatch,
        Verify,
    };

    explicit TProgramJob(TOxSbcProgramModule& module) : Module_(module) {}

    TJobStep Step(uint8_t state) override;
    void Cancel() override;
    // The starters' parameters, stored before the first state is published.
    void Prepare(bool clearFirst, bool saveAfterWrite);

  private:
    TOxSbcProgramModule& Module_;
    std::atomic<bool> ClearFirst_{false};
    std::atomic<bool> SaveAfterWrite_{false};
};

// Interface 120, functions 81 to 85: the task programs of the controller, line by line.
class TOxSbcProgramModule : public TOxScrambledModule {
  public:
    static constexpr uint16_t SaveTimeout = 2000;
    static constexpr uint16_t LoadTimeout = 1000;

    TOxSbcProgramModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // Only the first flagged of Save, Load, Write, Read, Verify, Clear.
    void Process() override;
    void CancelRequests() override;
    TTransferJob* Job() override { return &Job_; }

    // 120 81 index program, per line from index 0 until "X"; the lines start afresh.
    bool Read();
    // The same requests, compared with the stored lines; a difference is status 2 with
    // the verify result not equal.
    bool Verify();
    // 120 82 step instruction program count A B parameters, scrambled, per stored line.
    bool Write();
    // 120 84 program second (2000 ms).
    bool Save();
    // 120 83 program second (1000 ms).
    bool Load();
    // 120 85 program.
    bool Clear();

    // The program transfer record (number, flash slot, lines), copied under the lock.
    TSbcProgram Snapshot() const;
    void SetProgram(TSbcProgram program);
    // The program (task) number, and the flash slot unless nullopt, leaving the lines.
    void SetNumbers(uint8_t program, std::optional<uint8_t> second);
    TVerifyResult VerifyResult() const;

    TRequestFlag SaveRequest{false};
    TRequestFlag LoadRequest{false};
    TRequestFlag WriteRequest{false};
    TRequestFlag ReadRequest{false};
    TRequestFlag VerifyRequest{false};
    TRequestFlag ClearRequest{false};

  private:
    friend class TOxSbcDevice;  // the starters store their parameters in the job

    // One line's exchange, descrambled and decoded; status ok also for the end "X".
    bool ReadLine(uint8_t function, uint32_t index, uint8_t program, bool withOptionMask, uint16_t& total,
                  TProgramStep& line);

    TProgramJob Job_;
};

}  // namespace ryvorn
