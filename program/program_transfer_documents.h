// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ryvorn {

class TZimraProgram;
class TZimraRecipe;

// What a program read from the controller becomes on the tool's side: the successor of the
// stored document, with what the controller does not keep taken from the stored one.

// A program read from the controller takes the stored program's comments by position
// (task i, step j wherever both exist) and its task headers (the controller sends none).
void TakeStoredParts(TZimraProgram& read, const TZimraProgram& stored);

// A controller before interpreter version 257 forgets the steps' option masks: a program
// read from it takes the stored ones by position, so that only what it keeps is compared.
void AdoptStoredOptionMasks(TZimraProgram& read, const TZimraProgram& stored);

// Replaces the task files of the read program's tasks in `folder` (created with its
// parents); the files of further tasks stay as they are. Every file is first written into
// a staging folder beside them and only then moved over the stored ones, so that a failed
// write leaves the stored program as it was (std::runtime_error says what failed).
void ReplaceStoredProgram(const std::string& folder, const TZimraProgram& read);
// The same for the recipe files of the recipe's number, for the tasks in `tasks` (0-based).
void ReplaceStoredRecipe(const std::string& folder, const TZimraRecipe& recipe,
                         const std::vector<int>& tasks);

// A copy of `program` with at least `count` tasks, the added ones empty.
void CopyProgram(const TZimraProgram& program, TZimraProgram& copy, int count);

// The first place where a program read from the controller differs from the stored one,
// in task and step numbers from 1.
struct TProgramDifference {
    int Task = 0;
    int Step = 0;
    std::string What;
};
// Steps are compared as the controller keeps them: instruction, recipe mask, the option
// mask only when the controller keeps it, and the parameters the step carries. A task's
// missing or extra step is a difference at its number.
std::optional<TProgramDifference> FirstProgramDifference(const TZimraProgram& stored,
                                                         const TZimraProgram& read, bool compareOptionMask);

// The Program Builder's comparison of a read program with the stored one, block by block,
// its messages in `log`; true when they are the same. Both are compared over the same
// number of tasks (the shorter one taken as having empty further tasks).
bool CompareReadWithStored(const TZimraProgram& stored, const TZimraProgram& read,
                           std::vector<std::string>& log);

}  // namespace ryvorn
