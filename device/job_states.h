// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/module_slots.h"

namespace ryvorn {

// The transfer jobs' states: which module's job runs each state, and the name the main
// window shows for a job that failed in it. States 17-18, 26-27 and 36-37 load a program
// and verify a program or a recipe.
struct TJobStateRow {
    uint8_t First;
    uint8_t Last;
    TModuleSlot Slot;  // the module that owns the job
    const char* Text;
};

// clang-format off
inline constexpr std::array<TJobStateRow, 25> JobStateRows{{
    { 1,  2, TModuleSlot::Label,   "Labels read"},
    { 3,  4, TModuleSlot::Label,   "Labels write"},
    { 5,  6, TModuleSlot::Label,   "Labels save"},
    { 7,  8, TModuleSlot::Label,   "Labels Load"},
    { 9, 10, TModuleSlot::Link,    "Label linker read"},
    {11, 12, TModuleSlot::Link,    "Label linker write"},
    {13, 14, TModuleSlot::Link,    "Label linker save"},
    {15, 16, TModuleSlot::Link,    "Label linker load"},
    {17, 18, TModuleSlot::Program, "Program load"},
    {19, 20, TModuleSlot::Program, "Program read"},
    {21, 21, TModuleSlot::Program, "Program write"},
    {22, 22, TModuleSlot::Program, "Program clear"},
    {23, 23, TModuleSlot::Program, "Program write"},
    {24, 25, TModuleSlot::Program, "Program save"},
    {26, 26, TModuleSlot::Program, "Program verify load"},
    {27, 27, TModuleSlot::Program, "Program verify read"},
    {28, 29, TModuleSlot::Recipe,  "Recipe load"},
    {30, 31, TModuleSlot::Recipe,  "Recipe save"},
    {32, 33, TModuleSlot::Recipe,  "Recipe write"},
    {34, 35, TModuleSlot::Recipe,  "Recipe read"},
    {36, 37, TModuleSlot::Recipe,  "Recipe verify"},
    {38, 39, TModuleSlot::Printer, "Printer layout read"},
    {40, 41, TModuleSlot::Printer, "Printer layout write"},
    {42, 43, TModuleSlot::Printer, "Printer layout save"},
    {44, 45, TModuleSlot::Printer, "Printer layout load"},
}};
// clang-format on

static_assert(
    [] {
        uint8_t last = 0;
        for (const auto& row : JobStateRows) {
            if (row.First <= last || row.Last < row.First) return false;
            last = row.Last;
        }
        return true;
    }(),
    "job state rows must ascend without overlapping");

// The row of a job state; nullptr for 0 and for states no job has.
const TJobStateRow* JobStateRowOf(uint8_t state);
// The name of a job state, as a failure report shows it: "Program write", or "Unknown,
// Error code:N" for a state no job has.
std::string JobStateText(uint8_t state);

}  // namespace ryvorn
