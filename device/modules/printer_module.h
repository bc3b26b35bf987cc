// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "device/guarded_area.h"
#include "device/modules/printer_data.h"
#include "device/ox_module.h"
#include "device/transfer_job.h"

namespace ryvorn {

class TOxSbcPrinterModule;

// The printer job of the device, states 38-45: read (38, 39), write (40, 41) with an
// optional save (42, 43), and load followed by a read (44, 45). Every step with an
// operation selects the layout first.
class TPrinterJob : public TTransferJob {
  public:
    explicit TPrinterJob(TOxSbcPrinterModule& module) : Module_(module) {}

    TJobStep Step(uint8_t state) override;
    void Cancel() override { SaveAfterWrite = false; }

    // Set by the starters before they publish the first state.
    std::atomic<bool> SaveAfterWrite{false};

  private:
    using Operation = bool (TOxSbcPrinterModule::*)();
    // The operations in order; done only when each of them answered with status 2.
    TJobStep Run(std::initializer_list<Operation> operations, uint8_t next);

    TOxSbcPrinterModule& Module_;
};

// Interface 120, functions 110 to 116: the controller's printer, its printout and its
// layouts.
class TOxSbcPrinterModule : public TOxSbcModule {
  public:
    static constexpr uint16_t LoadTimeout = 1000;
    static constexpr uint16_t SaveTimeout = 2000;
    // Layout offsets are 16-bit on the wire.
    static constexpr size_t MaxLayoutChars = 0xFFFF;

    TOxSbcPrinterModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // Info alone if flagged; otherwise Select, Query, Read layout, Write layout, Load,
    // Save, each if flagged.
    void Process() override;
    void CancelRequests() override;
    TTransferJob* Job() override { return &Job_; }
    TPrinterJob& PrinterJob() { return Job_; }

    // 120 110 → exactly 6 bytes: four counts; the single byte "W": no printer (status 5).
    bool Info();
    // 120 111 → at least 2 bytes: the printout is everything after the header.
    bool Query();
    // 120 112 received → a 4-byte reply ends the layout; a longer one brings the next
    // characters after its 4-byte head.
    bool ReadLayout();
    // 120 113 offset, up to 250 characters → "U"; at least one chunk. The write stops at
    // the first chunk not acknowledged.
    bool WriteLayout();
    // 120 116 selected layout - 1 → "U"; refused (status 1, nothing sent) for layout 0.
    bool Select();
    // 120 115 / 120 114 → "U": the controller's layouts to / from its store.
    bool Save();
    bool Load();

    // 1-based.
    void SetSelectedLayout(uint8_t layout);
    void SetLayoutText(std::string text);

    bool Present() const;
    TPrinterData Snapshot() const { return Area_.Copy(); }

    TRequestFlag InfoRequest{false};
    TRequestFlag SelectRequest{false};
    TRequestFlag QueryRequest{false};
    TRequestFlag ReadLayoutRequest{false};
    TRequestFlag WriteLayoutRequest{false};
    TRequestFlag LoadRequest{false};
    TRequestFlag SaveRequest{false};

  private:
    TGuardedArea<TPrinterData> Area_;
    TPrinterJob Job_{*this};
};

}  // namespace ryvorn
