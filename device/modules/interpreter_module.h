// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "device/guarded_area.h"
#include "device/modules/program_data.h"
#include "device/ox_module.h"

namespace ryvorn {

// Interface 120, functions 70 to 77: the controller's task interpreter, its tasks'
// registers and states, their program and recipe selections and their commands.
class TOxSbcInterpreterModule : public TOxSbcModule {
  public:
    using TTaskTable = std::array<TTaskState, TSbcProgramData::MaxTasks>;
    // Every task field a Query can ask for: status, registers, three values, one value
    // and the two extra values.
    static constexpr uint16_t AllQueryFlags = 0x003F;

    TOxSbcInterpreterModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // Info alone if flagged; otherwise Query, query one task, write register, Select,
    // QuerySelect, Command, information. Without an OnUpdate handler a flag is cleared
    // once its operation got a reply.
    void Process() override;
    void CancelRequests() override;

    // 120 70 → at least 6 bytes: four counts (bytes); from 10 bytes on also the module
    // version and build (16-bit each), else version 256, build 0.
    bool Info();
    // 120 71 query flags → the returned flags, then per task the fields those flags
    // select; exactly as long as they announce.
    bool Query();
    // 120 77 0 task → 2 skipped bytes, status, registers, four values, two extra values.
    bool QueryTask();
    // 120 72 task register value → "U".
    bool WriteRegister();
    // 120 73 task program-selection recipe-selection → "U": the selection last given to
    // SetSelections, whatever task the readings address meanwhile.
    bool Select();
    // 120 74 task → exactly 5 bytes: skipped byte, program and recipe selection.
    bool QuerySelect();
    // 120 75 mask {command word per task of the mask} → exactly 4 + 2 × (tasks of the
    // mask) bytes: skipped word, a response word per task of the mask.
    bool Command();
    // 120 76 0 index → exactly 52 or 60 bytes: 2 skipped bytes, four values, three texts.
    bool Information();

    // Request parameters, taken by the next operation.
    void SetQueryFlags(uint16_t flags);
    // Tasks beyond the table (16) cannot be addressed and are ignored.
    void SetSelectedTask(uint8_t task);
    void SetRegisterWrite(uint8_t task, uint8_t reg, int32_t value);
    // Also the selection the next Select sends.
    void SetSelections(uint8_t task, uint8_t programSelection, uint8_t recipeSelection);
    void SetCommandMask(uint16_t mask);
    void SetCommandWord(uint8_t task, uint16_t word);
    void SetInformationIndex(uint8_t index);

    // Lower SelectRequest or CommandRequest after its reply, unless a newer selection or
    // command was given since the operation read its parameters: that one still goes out.
    // Whoever gives parameters sets them first and raises the flag after.
    void EndSelect();
    void EndCommand();

    // What the views show, copied under the area's lock.
    TTaskTable Tasks() const;
    std::array<uint32_t, 4> Counts() const;
    uint32_t TaskCount() const;
    uint32_t RegistersPerTask() const;
    uint16_t ModuleVersion() const;
    uint16_t ModuleBuild() const;
    bool InfoValid() const;
    bool ExtendedTaskData() const;
    uint16_t QueryFlags() const;
    uint8_t SelectedTask() const;
    TInterpreterInformation InformationRecord() const;

    TRequestFlag InfoRequest{false};
    TRequestFlag QueryRequest{false};
    TRequestFlag QueryTaskRequest{false};
    TRequestFlag WriteRegisterRequest{false};
    TRequestFlag SelectRequest{false};
    TRequestFlag QuerySelectRequest{false};
    TRequestFlag CommandRequest{false};
    TRequestFlag InformationRequest{false};

  private:
    template <class Reader>
    decltype(auto) ReadArea(Reader&& reader) const {
        return Area_->Read(reader);
    }
    template <class Writer>
    decltype(auto) WriteArea(Writer&& writer) {
        return Area_->Write(writer);
    }

    // Ends a flagged request unless its parameters changed after `sent` was taken.
    void EndRequest(TRequestFlag& flag, const uint64_t& given, const uint64_t& sent);

    TGuardedArea<TSbcProgramData>* Area_ = nullptr;

    // The selection to send is a record of its own: reading the selections back moves the
    // selected task and rewrites the table while a selection from a view waits.
    struct TSelectWrite {
        uint8_t Task = 0;
        uint8_t Program = 0;
        uint8_t Recipe = 0;
    };
    mutable std::mutex RequestMutex_;
    TSelectWrite SelectWrite_;
    uint64_t SelectGiven_ = 0, SelectSent_ = 0;
    uint64_t CommandGiven_ = 0, CommandSent_ = 0;
};

}  // namespace ryvorn
