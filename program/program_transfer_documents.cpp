// SPDX-License-Identifier: MIT
#include "program/program_transfer_documents.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "program/file_utilities.h"
#include "program/pm_model.h"
#include "program/program_document.h"
#include "program/program_model_helper.h"
#include "program/recipe_document.h"

namespace ryvorn {

namespace {

namespace fs = std::filesystem;

std::string Prefix(const fs::path& folder) { return folder.string() + "/"; }

// A staging folder beside the stored files, removed with whatever it still holds.
class StagingFolder {
  public:
    // The process id in the staging name keeps two processes that share the folder apart; a
    // staging folder left behind under the same name is cleared first.
    explicit StagingFolder(const fs::path& folder)
        : Path_(folder / (".~transfer-" + std::to_string(::getpid()))) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) throw std::runtime_error("Could not create " + folder.string() + ": " + ec.message());
        fs::remove_all(Path_, ec);
        fs::create_directory(Path_, ec);
        if (ec) throw std::runtime_error("Could not create " + Path_.string() + ": " + ec.message());
    }
    // Removes the staging folder, including the kept copies, with any error ignored so destruction
    // never throws.
    ~StagingFolder() {
        std::error_code ec;
        fs::remove_all(Path_, ec);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const fs::path& Path() const { return Path_; }
    // Swaps the staged files in for their namesakes in `folder` as one set: every stored
    // file about to be replaced is first kept under a second name (a hard link, or a copy
    // where the file system has none) inside the staging folder, then the staged files are
    // renamed over the stored ones. When a rename fails, the ones already done are undone
    // from the kept files, so the folder holds either the whole old set or the whole new one.
    void MoveInto(const fs::path& folder) const {
        std::vector<fs::path> staged;
        for (const auto& entry : fs::directory_iterator(Path_))
            if (entry.is_regular_file()) staged.push_back(entry.path().filename());
        // Sorted so that renames and undos happen in a fixed order.
        std::sort(staged.begin(), staged.end());

        // A stored file under another case of its name (copied from Windows) is the one
        // replaced, not left beside a second file of the same task.
        std::vector<fs::path> targets;
        // An existing file whose name differs only in case becomes the target; otherwise the exact
        // name is used.
        for (const fs::path& name : staged)
            targets.emplace_back(
                FindFileIgnoringCase((folder / name).string()).value_or((folder / name).string()));

        // The kept files sit inside the staging folder, so the destructor removes them once the
        // swap has succeeded.
        const fs::path kept = Path_ / ".kept";
        std::error_code ec;
        fs::create_directory(kept, ec);
        if (ec) throw std::runtime_error("Could not create " + kept.string() + ": " + ec.message());
        // Tells the undo whether to restore a kept file or delete a new one.
        std::vector<bool> hadOld(staged.size(), false);
        for (size_t i = 0; i < staged.size(); ++i) {
            const fs::path& target = targets[i];
            // Only a stored file (or a link to one) is kept; anything else under the name (a
            // folder) makes the rename below fail and is never moved.
            const fs::file_status status = fs::symlink_status(target, ec);
            if (fs::is_symlink(status)) {
                // A link is copied as a link, not followed.
                fs::copy_symlink(target, kept / staged[i], ec);
            } else if (fs::is_regular_file(status)) {
                // A hard link costs no copying; a plain copy is the fallback when linking fails.
                fs::create_hard_link(target, kept / staged[i], ec);
                if (ec) {
                    ec.clear();
                    fs::copy_file(target, kept / staged[i], ec);
                }
            } else {
                continue;
            }
            // A keep failure throws before any rename, so the stored folder is untouched.
            if (ec) throw std::runtime_error("Could not keep " + target.string() + ": " + ec.message());
            hadOld[i] = true;
        }

        for (size_t i = 0; i < staged.size(); ++i) {
            fs::rename(Path_ / staged[i], targets[i], ec);
            if (!ec) continue;
            const std::string reason = ec.message();
            // Undoes from i - 1 down to 0: a failure at i = 2 restores 1, then 0.
            for (size_t j = i; j-- > 0;) {
                std::error_code undo;
                if (hadOld[j]) {
                    fs::rename(kept / staged[j], targets[j], undo);
                } else {
                    fs::remove(targets[j], undo);
                }
            }
            // Errors while undoing are ignored; the folder is synced before the exception leaves.
            SyncDirectory(folder.string());
            throw std::runtime_error("Could not replace " + targets[i].string() + ": " + reason);
        }
        SyncDirectory(folder.string());
    }

  private:
    fs::path Path_;
};

bool SameParams(const TProgramStep& a, const TProgramStep& b) {
    // Compares up to the larger of the two counts, clamped to the array.
    const int count = std::clamp<int>(std::max(a.ParamCount, b.ParamCount), 0, TProgramStep::MaxParams);
    return std::equal(a.Params.begin(), a.Params.begin() + count, b.Params.begin());
}

std::optional<std::string> StepDifference(const TProgramStep& stored, const TProgramStep& read,
                                          bool compareOptionMask) {
    if (stored.ModuleId != read.ModuleId)
        return "instruction " + std::to_string(read.ModuleId) + ", stored " + std::to_string(stored.ModuleId);
    if (stored.RecipeMask != read.RecipeMask) return std::string("recipe mask");
    if (compareOptionMask && stored.OptionMask != read.OptionMask) return std::string("option mask");
    if (!SameParams(stored, read)) {
        // The first differing index found is within the compared count, because the scan starts at
        // 0; the parameter is reported 1-based.
        for (size_t p = 0; p < read.Params.size(); ++p) {
            if (stored.Params[p] == read.Params[p]) continue;
            return "parameter " + std::to_string(p + 1) + ": " + std::to_string(read.Params[p]) +
                   ", stored " + std::to_string(stored.Params[p]);
        }
    }
    return std::nullopt;
}

}  // namespace

void TakeStoredParts(TZimraProgram& read, const TZimraProgram& stored) {
    // Comments and headers come from the stored program, for the tasks both programs have.
    read.TakeComments(stored);
    for (int t = 0; t < std::min(read.Count(), stored.Count()); ++t)
        read.Task(t).Header = stored.Task(t).Header;
}

void AdoptStoredOptionMasks(TZimraProgram& read, const TZimraProgram& stored) {
    for (int t = 0; t < std::min(read.Count(), stored.Count()); ++t) {
        auto& steps = read.Task(t).TransferRecord().Lines;
        const auto& from = stored.Task(t).Steps();
        // Option masks are copied by position, only for steps both sides have.
        for (size_t j = 0; j < std::min(steps.size(), from.size()); ++j)
            steps[j].OptionMask = from[j].OptionMask;
    }
}

void ReplaceStoredProgram(const std::string& folder, const TZimraProgram& read) {
    // Tasks are written into the staging folder first and then swapped in together; a failure
    // while saving leaves the stored files as they were.
    const StagingFolder staging(folder);
    for (int t = 0; t < read.Count(); ++t)
        read.Task(t).SaveToFile(ProgramFileBase(Prefix(staging.Path()), t + 1));
    staging.MoveInto(folder);
}

void ReplaceStoredRecipe(const std::string& folder, const TZimraRecipe& recipe,
                         const std::vector<int>& tasks) {
    const StagingFolder staging(folder);
    // Only the listed tasks are written. Indices are zero-based and file numbers start at 1.
    for (int t : tasks)
        recipe.Task(t).SaveToFile(RecipeFileBase(Prefix(staging.Path()), t + 1, recipe.RecipeNumber()));
    staging.MoveInto(folder);
}

void CopyProgram(const TZimraProgram& program, TZimraProgram& copy, int count) {
    copy.Clear();
    // The copy has at least `count` tasks; tasks past the source's count stay empty.
    copy.SetTaskCount(std::max(count, program.Count()));
    for (int t = 0; t < program.Count(); ++t) {
        copy.Task(t).Header = program.Task(t).Header;
        copy.Task(t).TransferRecord() = program.Task(t).TransferRecord();
    }
}

std::optional<TProgramDifference> FirstProgramDifference(const TZimraProgram& stored,
                                                         const TZimraProgram& read, bool compareOptionMask) {
    // Stands in as an empty list for a task one side lacks, so such a task is reported at step 1.
    static const TModuleArray None;
    for (int t = 0; t < std::max(stored.Count(), read.Count()); ++t) {
        const TModuleArray& s = t < stored.Count() ? stored.Task(t).Steps() : None;
        const TModuleArray& r = t < read.Count() ? read.Task(t).Steps() : None;
        for (size_t j = 0; j < std::max(s.size(), r.size()); ++j) {
            const int task = t + 1;
            const int step = static_cast<int>(j) + 1;
            // Steps are numbered 1-based; a read task that is shorter reports its first missing
            // step.
            if (j >= r.size()) return TProgramDifference{task, step, "missing in the controller"};
            if (j >= s.size()) return TProgramDifference{task, step, "not in the stored program"};
            if (auto what = StepDifference(s[j], r[j], compareOptionMask))
                return TProgramDifference{task, step, *what};
        }
    }
    return std::nullopt;
}

bool CompareReadWithStored(const TZimraProgram& stored, const TZimraProgram& read,
                           std::vector<std::string>& log) {
    // Both copies are padded to the same task count, so both models get equally many tasks.
    const int count = std::max(stored.Count(), read.Count());
    TZimraProgram storedCopy;
    TZimraProgram readCopy;
    CopyProgram(stored, storedCopy, count);
    CopyProgram(read, readCopy, count);
    TPmModel storedModel;
    TPmModel readModel;
    TProgramModelHelper helper;
    // The empty folder makes Load build from the copies without reading files.
    helper.Load("", storedModel, storedCopy);
    helper.Load("", readModel, readCopy);
    // Called on the stored model with the read one as `other`, matching the read/stored order in
    // the log lines.
    return storedModel.Program().Compare(readModel.Program(), log);
}

}  // namespace ryvorn
