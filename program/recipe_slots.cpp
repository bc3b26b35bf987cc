// SPDX-License-Identifier: MIT
#include "program/recipe_slots.h"

#include <algorithm>

#include "device/catalogue/module_catalogue.h"

namespace ryvorn {

int KnownParamCount(const TProgramStep& step) {
    // A module the catalogue does not know contributes no parameters, so its usable mask is 0.
    if (!FindModuleDefinition(step.ModuleId)) return 0;
    return std::clamp<int>(step.ParamCount, 0, static_cast<int>(TProgramStep::MaxParams));
}

int RecipeSlotOf(const TProgramStep& step, int param) {
    const TModuleInfo* info = FindModuleDefinition(step.ModuleId);
    if (!info || param < 0 || param >= kMaxModuleParams) return 0;
    const int slot = info->Params[static_cast<size_t>(param)].RecipeSlot;
    // Slots of 32 or more would not fit a 32-bit mask, so they count as none.
    return slot < 32 ? slot : 0;
}

uint32_t UsableRecipeBits(const TProgramStep& step) {
    uint32_t bits = 0;
    for (int j = 0; j < KnownParamCount(step); ++j) {
        // Parameters with slots 2 and 5 give the mask 0x24.
        if (const int slot = RecipeSlotOf(step, j); slot != 0) bits |= uint32_t{1} << slot;
    }
    return bits;
}

}  // namespace ryvorn
