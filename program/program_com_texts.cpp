// SPDX-License-Identifier: MIT
#include "program/program_com_texts.h"

#include <array>

namespace ryvorn {

namespace {

// One row per controller state, indexed by the state's value: the program-mode and recipe-mode
// message lines. An empty text means that state shows no message line.
struct StateTexts {
    const char* Program;
    const char* Recipe;
};

// clang-format off
constexpr std::array<StateTexts, 14> StateRows{{
    {"", ""},
    {"No communication with device", "No communication with device"},
    {"Reading device program info failed ", "Reading device recipe info failed "},
    {"Tasks in program differs from device", "Tasks in recipe differs from device"},
    {"", ""},
    {"", ""},
    {" Error reading program from device", " Error reading recipe from device"},
    {"", " Error loading recipe from FLASH"},
    {"Reading program succeeded", "Reading recipe succeeded"},
    {"", ""},
    {"", ""},
    {"Error writing program to device", "Error writing recipe to device"},
    {"Writing program succeeded", "Writing recipe succeeded"},
    {" Error writing program tot FLASH", " Error writing recipe tot FLASH"},
}};

// Pairs a device job number with the status text shown while that job runs.
struct JobText {
    uint8_t Job;
    const char* Text;
};

// Searched in order by ProgramComJobText. Jobs missing from this table get no text, and the status
// stays as it was.
constexpr JobText JobTexts[] = {
    {0, "Ready"},
    {17, "Load program from device Flash memory"},
    {18, "Load program from device Flash memory ready"},
    {19, "Reading program from device"},
    {20, "Reading program from device"},
    {21, "Writing program to device"},
    {22, "Clear active program from device"},
    {23, "Writing program to device"},
    {24, "Save program to device flash memory"},
    {26, "Verify online program with the program in the IDE"},
    {28, "Load recipe from device Flash memory"},
    {29, "Load recipe from device Flash memory ready"},
    {30, "Save recipe to device flash memory"},
    {32, "Writing recipe to device"},
    {33, "Writing recipe to device"},
    {34, "Reading recipe from device"},
    {35, "Reading recipe from device"},
    {36, "Verify online recipe with the recipe in the IDE"},
};
// clang-format on

}  // namespace

// Exactly the seven failure states count as errors. Idle, the started and per-task states, and
// both success states do not.
bool IsProgramComErrorState(uint8_t state) {
    switch (state) {
        case pcsNoCommunication:
        case pcsInfoFailed:
        case pcsTaskCountDiffers:
        case pcsReadFailed:
        case pcsFlashLoadFailed:
        case pcsWriteFailed:
        case pcsFlashSaveFailed: return true;
        default: return false;
    }
}

// Only two colours exist. Every non-error state, including idle and the in-progress ones, is drawn
// as Success.
TProgramComColour ProgramComColour(uint8_t state) {
    return IsProgramComErrorState(state) ? TProgramComColour::Error : TProgramComColour::Success;
}

std::string ProgramComMessage(TProgramComMode mode, uint8_t state) {
    // A state past the last row, 14 and up, yields an empty message instead of reading beyond the
    // table.
    if (state >= StateRows.size()) return {};
    // Only the two recipe modes pick the recipe column. None, WriteProgram and ReadProgram use the
    // program column; for example, state 8 in ReadRecipe gives "Reading recipe succeeded".
    const bool recipe = mode == TProgramComMode::WriteRecipe || mode == TProgramComMode::ReadRecipe;
    return recipe ? StateRows[state].Recipe : StateRows[state].Program;
}

// A linear scan that returns the first row with a matching job number. The table is small and each
// job appears once.
std::optional<std::string> ProgramComJobText(uint8_t job) {
    for (const JobText& row : JobTexts) {
        if (row.Job == job) return std::string(row.Text);
    }
    return std::nullopt;
}

// Groups the failing job by what it was doing: loading from flash, reading, or saving to flash.
// Any other job number, 0 included, falls back to the write failure.
uint8_t ProgramComJobFailureState(uint8_t job) {
    switch (job) {
        case 17:
        case 18:
        case 28:
        case 29: return pcsFlashLoadFailed;
        case 19:
        case 20:
        case 34:
        case 35: return pcsReadFailed;
        case 24:
        case 25:
        case 30:
        case 31: return pcsFlashSaveFailed;
        default: return pcsWriteFailed;
    }
}

}  // namespace ryvorn
