// SPDX-License-Identifier: MIT
#include "program/program_document.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "program/program_file.h"
#include "program/recipe_document.h"
#include "program/recipe_slots.h"

namespace ryvorn {

// One counter shared by every task. It is atomic so that tasks created and destroyed on different
// threads keep LiveCount exact.
std::atomic<int> TZimraProgramTask::Live_{0};

// The 32-byte buffer holds any int. For example, prefix "dir/" with task 3 gives "dir/TR-3-1"; the
// prefix must already end with its separator.
std::string ProgramFileBase(const std::string& prefix, int taskNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "TR-%d-1", taskNumber);
    return prefix + name;
}

TZimraProgramTask::TZimraProgramTask() { ++Live_; }
TZimraProgramTask::~TZimraProgramTask() { --Live_; }

// Header and steps are assigned only after ReadProgramFile returned content. A missing file or a
// parse exception therefore leaves them untouched, but the warnings of an earlier load are cleared
// either way.
bool TZimraProgramTask::LoadFromFile(const std::string& base) {
    LoadWarnings.clear();
    auto content = ReadProgramFile(base);
    if (!content) return false;
    Header = content->Header;
    Record_.Lines = std::move(content->Steps);
    LoadWarnings = std::move(content->Warnings);
    return true;
}

// Only the header and the steps reach the file. The record's task number and flash byte are not
// written.
void TZimraProgramTask::SaveToFile(const std::string& base) const {
    WriteProgramFile(base, Header, Record_.Lines);
}

// Item order follows step index, then parameter index. For example, step 2 whose parameter 1 sits
// in slot 5 becomes item (2, 1) only when bit 5 of its RecipeMask is set.
void TZimraProgramTask::BuildRecipeItems(TZimraRecipeTask& recipeTask) const {
    for (size_t i = 0; i < Record_.Lines.size(); ++i) {
        const TProgramStep& step = Record_.Lines[i];
        if (step.RecipeMask == 0) continue;
        for (int j = 0; j < KnownParamCount(step); ++j) {
            // Slot 31 marks parameters that are never recipe values.
            const int slot = RecipeSlotOf(step, j);
            // Slot 0 is also skipped. The shift is done on a 32-bit unsigned so that slot 31 would
            // not overflow a signed int.
            if (slot != 0 && slot != 31 && (step.RecipeMask & (uint32_t{1} << slot)) != 0)
                recipeTask.AddItem(static_cast<int>(i), j);
        }
    }
}

// Any change of count discards all old tasks and their steps, rather than keeping the first ones.
// Going from 8 to 16 gives 16 empty tasks.
void TZimraProgram::SetTaskCount(int n) {
    if (n == Count()) return;
    Tasks_.clear();
    for (int i = 0; i < n; ++i) Tasks_.push_back(std::make_unique<TZimraProgramTask>());
}

int TZimraProgram::LoadFromDir(const std::string& prefix) {
    int loaded = 0;
    // Each successful load adds 1 (bool to int). An exception stops the loop with the earlier
    // tasks already loaded and the later ones unchanged.
    for (int i = 0; i < Count(); ++i) loaded += Task(i).LoadFromFile(ProgramFileBase(prefix, i + 1));
    return loaded;
}

void TZimraProgram::SaveToDir(const std::string& prefix) const {
    for (int i = 0; i < Count(); ++i) Task(i).SaveToFile(ProgramFileBase(prefix, i + 1));
}

std::string BackupFolderName(std::chrono::system_clock::time_point when) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    // localtime_r fills a caller-owned tm, so concurrent calls do not share a static buffer.
    std::tm local{};
    localtime_r(&t, &local);
    char name[32];
    // tm_mon % 12 keeps the month index inside the table. tm_year counts from 1900, so % 100
    // leaves the year's last two digits.
    std::snprintf(name, sizeof name, "%02d%s%02d %02d%02d%02d", local.tm_mday, kMonths[local.tm_mon % 12],
                  local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

std::string TZimraProgram::SaveBackup(const std::string& folder,
                                      std::chrono::system_clock::time_point now) const {
    const auto parent = std::filesystem::path(folder) / "Backup";
    std::error_code ec;
    // With the error_code overload, an already existing Backup folder is not an error; only a real
    // failure sets ec.
    std::filesystem::create_directories(parent, ec);
    if (ec)
        throw std::runtime_error("Could not create the backup folder " + parent.string() + ": " +
                                 ec.message());
    // The name has seconds only: a second backup within the same second gets "-2", then
    // "-3", and so on. Only a folder this call created is written into, so no backup is
    // ever written over, whoever made the folder already there.
    const std::string name = BackupFolderName(now);
    // Tries name, name-2, and so on up to name-1000. A false return with no error, or file_exists,
    // means the name is taken, and the next suffix is tried.
    for (int n = 1; n <= MaxBackupsPerSecond; ++n) {
        const auto path = parent / (n == 1 ? name : name + "-" + std::to_string(n));
        if (std::filesystem::create_directory(path, ec)) {
            // SaveToDir expects a prefix that ends with its separator, so "/" is appended to the
            // new folder.
            const std::string prefix = path.string() + "/";
            SaveToDir(prefix);
            return prefix;
        }
        if (ec && ec != std::errc::file_exists)
            throw std::runtime_error("Could not create the backup folder " + path.string() + ": " +
                                     ec.message());
    }
    // Reached only when all MaxBackupsPerSecond names for that second already exist.
    throw std::runtime_error("Could not create the backup folder " + (parent / name).string() + ": " +
                             std::to_string(MaxBackupsPerSecond) + " backups within one second");
}

void TZimraProgram::BuildRecipe(TZimraRecipe& recipe) const {
    // The values are saved before Clear erases them. Restore's destructor puts them back after the
    // loop, or during unwinding if AddTask or BuildRecipeItems throws.
    recipe.SaveValues();
    // The values go back by position even when a rebuild fails half-way.
    struct Restore {
        TZimraRecipe& R;
        ~Restore() { R.RestoreValues(); }
    } restore{recipe};
    recipe.Clear();
    // Recipe task t is built from program task t, so both documents keep the same task order.
    for (int i = 0; i < Count(); ++i) Task(i).BuildRecipeItems(recipe.AddTask());
}

void TZimraProgram::TakeComments(const TZimraProgram& stored) {
    // Only comments are copied. Tasks and steps beyond the shorter of the two documents are left
    // as they are; for example, 3 tasks against 2 stored copies tasks 0 and 1.
    const int tasks = std::min(Count(), stored.Count());
    for (int t = 0; t < tasks; ++t) {
        auto& steps = Task(t).TransferRecord().Lines;
        const auto& from = stored.Task(t).Steps();
        for (size_t j = 0; j < std::min(steps.size(), from.size()); ++j) steps[j].Comment = from[j].Comment;
    }
}

}  // namespace ryvorn
