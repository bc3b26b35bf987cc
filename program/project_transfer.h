// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "program/program_transfer_documents.h"

namespace ryvorn {

class TZimraProgram;
class TZimraRecipe;

// A project folder's program and recipes on their way to and from the controller: what the
// command line and the main window both do around the transfer controller.

// The program stored in a folder; with `required`, a folder without task files is refused
// (std::runtime_error), else it reads as an empty program of 16 tasks. A corrupt file
// throws whatever.
void LoadStoredProgram(const std::string& folder, TZimraProgram& program, bool required);
// The recipe `number` of a folder: its items from the folder's program, its values (where the
// folder has them) from the recipe files; the number of recipe files read.
int LoadStoredRecipe(const std::string& folder, int number, TZimraProgram& program, TZimraRecipe& recipe);
// The recipe numbers a folder holds files of ("TR-<task>-1-<number>.RCP"), ascending.
std::vector<int> StoredRecipeNumbers(const std::string& folder);

// A program read whole from the controller takes the stored one's comments and headers (and
// its option masks, from a controller that does not keep them) and replaces the stored files.
void StoreReadProgram(const std::string& folder, TZimraProgram& read, const TZimraProgram& stored,
                      bool keepsOptionMask);
// A recipe read whole replaces the files of its tasks that have items; those tasks.
std::vector<int> StoreReadRecipe(const std::string& folder, const TZimraRecipe& read);

// A program read from the controller against the stored one: the comparison's messages, and
// the first differing task and step when there is one.
struct TProgramVerifyResult {
    bool Same = true;
    std::vector<std::string> Log;
    std::optional<TProgramDifference> First;
};
TProgramVerifyResult VerifyReadProgram(const TZimraProgram& stored, TZimraProgram& read,
                                       bool keepsOptionMask);

int StepTotal(const TZimraProgram& program);

}  // namespace ryvorn
