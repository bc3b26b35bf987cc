// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <vector>

#include "sim/sim_numbered_store.h"
#include "sim/sim_transfer_faults.h"

namespace ryvorn::sim {

class SimEncryption;
class SimInterpreter;

// The task programs: a working program per program (task) number and flash slots. Write
// requests and long replies travel scrambled when a passphrase is set.
class SimProgram : public SimTransferModule {
  public:
    static constexpr size_t MaxParams = 32;

    struct Line {
        uint16_t Step = 0, Instruction = 0;
        uint32_t A = 0, B = 0;
        uint8_t ParamCount = 0;
        std::array<int32_t, MaxParams> Params{};
    };
    using Program = std::vector<Line>;

    SimProgram(SimTransferFaults& faults, const SimEncryption& encryption, const SimInterpreter& interpreter)
        : SimTransferModule(faults), Encryption_(encryption), Interpreter_(interpreter) {}
    bool Accepts(std::span<const uint8_t> r) const override { return IsFunction(r, 81, 85); }
    std::optional<std::string> Command(const Words& w) override;

    SimNumberedStore<Program> Programs;

  protected:
    std::optional<Bytes> Serve(std::span<const uint8_t> r) override;

  private:
    Bytes Read(std::span<const uint8_t> r);
    Bytes Write(std::span<const uint8_t> r);
    std::string SetParam(const Words& w);

    const SimEncryption& Encryption_;
    const SimInterpreter& Interpreter_;
};

}  // namespace ryvorn::sim
