// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/program_step.h"

namespace ryvorn {

// The state of one interpreter task as the Query and query-one-task operations return it.
struct TTaskState {
    static constexpr size_t MaxRegisters = 10;

    std::array<int32_t, MaxRegisters> Registers{};
    std::array<uint32_t, 4> Values{};
    uint16_t Status = 0;
    std::array<uint32_t, 2> Extra{};  // only when the controller sends extended task data
    uint8_t ProgramSelection = 0;     // written by Select, read by QuerySelect
    uint8_t RecipeSelection = 0;
    uint16_t CommandWord = 0;   // sent by Command for the tasks of the command mask
    uint16_t ResponseWord = 0;  // what Command returned for the task

    bool operator==(const TTaskState&) const = default;
};

// The interpreter information record of one index.
struct TInterpreterInformation {
    static constexpr size_t TextCount = 3;

    uint8_t Index = 0;
    std::array<uint16_t, 4> Values{};
    // The second value split into its high 4 bits and its low 12 bits.
    uint8_t SecondHigh() const { return static_cast<uint8_t>(Values[1] >> 12); }
    uint16_t SecondLow() const { return Values[1] & 0x0FFF; }
    std::array<std::string, TextCount> Texts;
    uint8_t TextLength = 16;

    bool operator==(const TInterpreterInformation&) const = default;
};

// The program the Program module reads or writes: one task of the controller.
struct TSbcProgram {
    uint8_t Program = 0;       // the task's program number
    uint8_t SecondNumber = 0;  // the flash slot of load and save
    std::vector<TProgramStep> Lines;

    bool operator==(const TSbcProgram&) const = default;
};

// The recipe the Recipe module reads or writes.
struct TSbcRecipe {
    uint8_t Recipe = 0;
    uint8_t SecondNumber = 0;
    std::vector<int32_t> Values;

    bool operator==(const TSbcRecipe&) const = default;
};

// The outcome of a verify: equal so far, and how many lines or values were compared.
struct TVerifyResult {
    bool Equal = false;
    uint32_t Count = 0;

    bool operator==(const TVerifyResult&) const = default;
};

// The program data area, which the Interpreter, Program and Recipe modules share.
struct TSbcProgramData {
    // The command mask has a bit per task: a controller's further tasks cannot be addressed.
    static constexpr size_t MaxTasks = 16;
    static constexpr uint16_t ShortInfoVersion = 256;
    // From this interpreter version on the controller keeps a line's option mask B.
    static constexpr uint16_t OptionMaskVersion = 257;

    // Interpreter Info: task count, registers per task, third and fourth count, as the
    // controller gave them; TaskCount and RegistersPerTask are what the task table holds.
    std::array<uint32_t, 4> Counts{};
    uint16_t ModuleVersion = 0;
    uint16_t ModuleBuild = 0;
    bool InfoValid = false;
    bool ExtendedTaskData = false;

    std::array<TTaskState, MaxTasks> Tasks{};
    uint16_t QueryFlags = 0x000F;
    uint8_t SelectedTask = 0;
    struct {
        uint8_t Task = 0;
        uint8_t Register = 0;
        int32_t Value = 0;
    } RegisterWrite;
    uint16_t CommandMask = 0;
    TInterpreterInformation Information;

    TSbcProgram Program;
    TSbcRecipe Recipe;
    TVerifyResult Verify;

    uint32_t TaskCount() const { return std::min<uint32_t>(Counts[0], MaxTasks); }
    uint32_t RegistersPerTask() const { return std::min<uint32_t>(Counts[1], TTaskState::MaxRegisters); }
    // Lines read carry B, and verify compares it, only from OptionMaskVersion on.
    bool KeepsOptionMask() const { return ModuleVersion >= OptionMaskVersion; }
};

}  // namespace ryvorn
