// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "device/program_step.h"

namespace ryvorn {

// The recipe slot of each parameter comes from the module catalogue; a step's recipe mask
// has bit (1 << slot) set for the slots that take their value from the recipe.

// How many of the step's parameters are meaningful and known to the catalogue: at most
// 32, none for a module the catalogue does not know.
int KnownParamCount(const TProgramStep& step);
// The recipe slot of a parameter of the step's module (0: none).
int RecipeSlotOf(const TProgramStep& step, int param);
// The mask bits the step's parameters can use.
uint32_t UsableRecipeBits(const TProgramStep& step);

}  // namespace ryvorn
