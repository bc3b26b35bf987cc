// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "sim/sim_module_base.h"

namespace ryvorn::sim {

// Fault knobs shared by the transfer interfaces (Label, Link, Program, Recipe, Printer), so
// that a test can break a multi-frame transfer at a chosen frame whichever module carries it.
// Counts are in transfer requests from the moment the knob is set: 1 is the very next one.
class SimTransferFaults {
  public:
    enum class TVerdict { Serve, Busy, EarlyX, Silent };

    // Counts one transfer request and says how it is answered.
    TVerdict Next();
    // transfer busy N | transfer earlyx N | transfer stop N | transfer clear
    std::optional<std::string> Command(const Words& w);

  private:
    unsigned BusyIn_ = 0;    // 0: not armed
    unsigned EarlyXIn_ = 0;  // 0: not armed
    unsigned StopIn_ = 0;    // 0: not armed
    bool Stopped_ = false;   // silent until cleared
};

// A transfer interface: every request passes the shared fault knobs before it is served.
class SimTransferModule : public SimModule {
  public:
    explicit SimTransferModule(SimTransferFaults& faults) : Faults_(faults) {}

    std::optional<Bytes> Handle(std::span<const uint8_t> r) final {
        switch (Faults_.Next()) {
            case SimTransferFaults::TVerdict::Busy: return Bytes{'S'};
            case SimTransferFaults::TVerdict::EarlyX: return Bytes{'X'};
            case SimTransferFaults::TVerdict::Silent: return std::nullopt;
            case SimTransferFaults::TVerdict::Serve: break;
        }
        return Serve(r);
    }

  protected:
    virtual std::optional<Bytes> Serve(std::span<const uint8_t> r) = 0;

  private:
    SimTransferFaults& Faults_;
};

}  // namespace ryvorn::sim
