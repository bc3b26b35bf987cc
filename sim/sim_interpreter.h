// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <vector>

#include "sim/sim_module_base.h"

namespace ryvorn::sim {

// The interpreter: the state of each task (registers, values, status, selections, the
// command word), and the module version that decides how program lines travel.
class SimInterpreter : public SimModule {
  public:
    static constexpr size_t RegisterCount = 10;
    // As many tasks as the tool addresses; a query of more fields than fit one reply
    // (every field of more than 8 tasks) is refused.
    static constexpr size_t MaxTasks = 16;

    struct Task {
        std::array<int32_t, RegisterCount> Registers{};
        std::array<uint32_t, 4> Values{};
        uint16_t Status = 0;
        std::array<uint32_t, 2> Extra{};
        uint8_t ProgramSelection = 0, RecipeSelection = 0;
        uint16_t CommandWord = 0;
        // What the information record reports besides the status.
        uint8_t AlarmKind = 0;
        uint16_t AlarmCode = 0;
        uint16_t Step = 0;
    };

    // The status bits the commands move.
    static constexpr uint16_t RunningBit = 1u << 1;
    static constexpr uint16_t WaitRequestBit = 1u << 2;
    static constexpr uint16_t WaitingBit = 1u << 5;

    SimInterpreter();
    bool Accepts(std::span<const uint8_t> r) const override { return IsFunction(r, 70, 77); }
    std::optional<Bytes> Handle(std::span<const uint8_t> r) override;
    std::optional<std::string> Command(const Words& w) override;

    void SetTaskCount(size_t count);
    // The version the tool reads: the short Info carries none and counts as 256.
    uint16_t VersionSeen() const { return ShortInfo ? 256 : ModuleVersion; }

    std::vector<Task> Tasks;
    uint8_t ThirdCount = 8, FourthCount = 2;
    uint16_t ModuleVersion = 0x0102, ModuleBuild = 3;
    bool ShortInfo = false;  // answer Info with the 6-byte form (no version, no build)

  private:
    std::optional<Bytes> Info(std::span<const uint8_t> r) const;
    std::optional<Bytes> Query(std::span<const uint8_t> r);
    std::optional<Bytes> QueryTask(std::span<const uint8_t> r) const;
    std::optional<Bytes> WriteRegister(std::span<const uint8_t> r);
    std::optional<Bytes> Select(std::span<const uint8_t> r);
    std::optional<Bytes> QuerySelect(std::span<const uint8_t> r) const;
    std::optional<Bytes> TaskCommand(std::span<const uint8_t> r);
    std::optional<Bytes> Information(std::span<const uint8_t> r);
    std::string Describe(size_t task) const;
    // A command word takes effect: 1 start (or go on after a wait), 2 stop, 3 wait.
    void Obey(Task& task, uint16_t word);
};

}  // namespace ryvorn::sim
