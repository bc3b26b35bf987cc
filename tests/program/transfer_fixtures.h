// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "device/catalogue/module_param_counts.h"
#include "program/program_document.h"
#include "program/recipe_document.h"
#include "program/recipe_slots.h"

namespace ryvorn::testing {

// Instructions of plain code steps whose parameters include recipe values: no jumps and no
// block markers, so that the program model sees one code block per task.
inline std::vector<uint16_t> RecipeInstructions() {
    std::vector<uint16_t> ids;
    for (uint16_t id = 2; id < kModuleCount; ++id) {
        if (id == 21 || id == 24 || id == 39 || (id >= 51 && id <= 54) || id >= 75) continue;
        TProgramStep step;
        step.ModuleId = id;
        step.ParamCount = kModuleParamCounts[id];
        if (step.ParamCount > 0 && UsableRecipeBits(step) != 0) ids.push_back(id);
    }
    return ids;
}

// A program of `tasks` tasks, task t holding steps[t] steps with distinct parameters, every
// usable recipe bit set and a comment each.
inline void FillProgram(TZimraProgram& program, const std::vector<int>& steps) {
    static const std::vector<uint16_t> ids = RecipeInstructions();
    program.SetTaskCount(static_cast<int>(steps.size()));
    for (int t = 0; t < program.Count(); ++t) {
        TZimraProgramTask& task = program.Task(t);
        task.SetStepCount(steps[static_cast<size_t>(t)]);
        for (int j = 0; j < task.StepCount(); ++j) {
            TProgramStep s;
            s.ModuleId = ids[static_cast<size_t>(t * 7 + j) % ids.size()];
            s.Line = static_cast<int16_t>(j);
            s.ParamCount = kModuleParamCounts[s.ModuleId];
            s.RecipeMask = UsableRecipeBits(s);
            s.OptionMask = static_cast<uint32_t>(t * 16 + j) & 0x7;
            for (int p = 0; p < s.ParamCount; ++p) s.Params[static_cast<size_t>(p)] = t * 10000 + j * 100 + p;
            s.Comment = "t" + std::to_string(t + 1) + " s" + std::to_string(j + 1);
            task.SetStep(j, s);
        }
    }
}

// The program's recipe under `number`, item i of task t valued t * 1000 + i + 1.
inline void FillRecipe(const TZimraProgram& program, TZimraRecipe& recipe, int number) {
    program.BuildRecipe(recipe);
    recipe.SetRecipeNumber(number);
    for (int t = 0; t < recipe.Count(); ++t)
        for (int i = 0; i < recipe.Task(t).ItemCount(); ++i) recipe.Task(t).Item(i).Value = t * 1000 + i + 1;
}

}  // namespace ryvorn::testing
