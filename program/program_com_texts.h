// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ryvorn {

// What the transfer controller is doing: the operation it was started for.
enum class TProgramComMode : uint8_t {
    None = 0,
    WriteProgram = 1,
    ReadProgram = 2,
    WriteRecipe = 3,
    ReadRecipe = 4,
};

// The controller's states; the error states end an operation until Retry.
enum TProgramComState : uint8_t {
    pcsIdle = 0,
    pcsNoCommunication = 1,
    pcsInfoFailed = 2,
    pcsTaskCountDiffers = 3,
    pcsReadStarted = 4,
    pcsTaskRead = 5,
    pcsReadFailed = 6,
    pcsFlashLoadFailed = 7,
    pcsReadSucceeded = 8,
    pcsWriteStarted = 9,
    pcsTaskWritten = 10,
    pcsWriteFailed = 11,
    pcsWriteSucceeded = 12,
    pcsFlashSaveFailed = 13,
};

// The colour the message line is drawn in.
enum class TProgramComColour : uint8_t { Success, Error };

bool IsProgramComErrorState(uint8_t state);
// The operation ended well: everything read or everything written.
inline bool IsProgramComSuccessState(uint8_t state) {
    return state == pcsReadSucceeded || state == pcsWriteSucceeded;
}
TProgramComColour ProgramComColour(uint8_t state);
// The message line of a state: the program text in the program modes, the recipe text in
// the recipe modes; empty for the states that show none. The texts are the controller
// window's own, spacing and spelling included.
std::string ProgramComMessage(TProgramComMode mode, uint8_t state);
// The status text of a device job; nullopt for a job that leaves the status unchanged.
std::optional<std::string> ProgramComJobText(uint8_t job);
// The error state a failed device job leads to.
uint8_t ProgramComJobFailureState(uint8_t job);

}  // namespace ryvorn
