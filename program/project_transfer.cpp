// SPDX-License-Identifier: MIT
#include "program/project_transfer.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "program/program_document.h"
#include "program/recipe_document.h"

namespace ryvorn {

namespace {

// Adds a slash only when the folder is non-empty and lacks one, so file names can be appended
// directly: "proj" gives "proj/", while "proj/" and "" stay as they are.
std::string Prefix(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

void LoadStoredProgram(const std::string& folder, TZimraProgram& program, bool required) {
    // The task count is set before anything is loaded, so a folder that is missing or holds no
    // task files still yields kProgramTaskFiles tasks.
    program.SetTaskCount(kProgramTaskFiles);
    std::error_code ec;
    // The error_code overload turns a missing or unreadable folder into "not present" instead of
    // an exception.
    const bool present = std::filesystem::is_directory(folder, ec);
    const int loaded = present ? program.LoadFromDir(Prefix(folder)) : 0;
    // Only a required load fails on zero files read; an optional one returns the program as it
    // stands.
    if (required && loaded == 0) throw std::runtime_error("no task files (TR-<task>-1.PRG) in " + folder);
}

int LoadStoredRecipe(const std::string& folder, int number, TZimraProgram& program, TZimraRecipe& recipe) {
    // The program is required, so a folder without task files throws before any recipe is built
    // from it.
    LoadStoredProgram(folder, program, true);
    program.BuildRecipe(recipe);
    // The number has to be set before LoadFromDir, because each task's file name is built from it.
    recipe.SetRecipeNumber(number);
    return recipe.LoadFromDir(Prefix(folder));
}

std::vector<int> StoredRecipeNumbers(const std::string& folder) {
    std::set<int> numbers;
    std::error_code ec;
    // With the error_code form a missing folder gives an empty list rather than throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        int task = 0, number = 0;
        char tail[8] = {};
        // Names are matched regardless of case, as the files are.
        if (std::sscanf(name.c_str(), "%*1[Tt]%*1[Rr]-%d-1-%d.%3s", &task, &number, tail) == 3 &&
            ::strcasecmp(tail, "RCP") == 0 && number > 0) {
            // The set drops the same number seen for several tasks and keeps the numbers
            // ascending.
            numbers.insert(number);
        }
    }
    return {numbers.begin(), numbers.end()};
}

void StoreReadProgram(const std::string& folder, TZimraProgram& read, const TZimraProgram& stored,
                      bool keepsOptionMask) {
    // Comments, headers and, when needed, option masks are taken from the stored program before
    // the write, so the written files keep what the controller does not send.
    TakeStoredParts(read, stored);
    if (!keepsOptionMask) AdoptStoredOptionMasks(read, stored);
    ReplaceStoredProgram(folder, read);
}

std::vector<int> StoreReadRecipe(const std::string& folder, const TZimraRecipe& read) {
    std::vector<int> tasks;
    // Tasks without items are left out: item counts {3, 0, 2} give tasks {0, 2}, and task 1's
    // stored file is not touched.
    for (int t = 0; t < read.Count(); ++t) {
        if (read.Task(t).ItemCount() > 0) tasks.push_back(t);
    }
    ReplaceStoredRecipe(folder, read, tasks);
    return tasks;
}

TProgramVerifyResult VerifyReadProgram(const TZimraProgram& stored, TZimraProgram& read,
                                       bool keepsOptionMask) {
    // The masks are adopted before both comparisons, so a controller that drops them does not show
    // up as a difference in the block log.
    if (!keepsOptionMask) AdoptStoredOptionMasks(read, stored);
    TProgramVerifyResult result;
    result.Same = CompareReadWithStored(stored, read, result.Log);
    result.First = FirstProgramDifference(stored, read, keepsOptionMask);
    // A first difference overrides the block comparison, so Same is false whenever either check
    // found one.
    if (result.First) result.Same = false;
    return result;
}

int StepTotal(const TZimraProgram& program) {
    int steps = 0;
    for (int t = 0; t < program.Count(); ++t) steps += program.Task(t).StepCount();
    return steps;
}

}  // namespace ryvorn
