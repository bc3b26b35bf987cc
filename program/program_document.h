// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "device/modules/program_data.h"
#include "program/program_streamer.h"
#include "program/task_header.h"

namespace ryvorn {

class TZimraRecipe;
class TZimraRecipeTask;

// The number of task files a program folder holds.
inline constexpr int kProgramTaskFiles = 16;

// The base name (no extension) of task `taskNumber`'s file (1-based) in the folder
// `prefix`, which ends with its path separator: prefix + "TR-<task>-1".
std::string ProgramFileBase(const std::string& prefix, int taskNumber);

// One task of a program: its header as the file carried it and its steps, held in the
// transfer record the controller's program transfer sends whole (only the steps go to disk).
class TZimraProgramTask : public TZimraProgramStreamer {
  public:
    TZimraProgramTask();
    ~TZimraProgramTask();
    TZimraProgramTask(const TZimraProgramTask&) = delete;
    TZimraProgramTask& operator=(const TZimraProgramTask&) = delete;

    // Live task objects in the process (diagnostics).
    static int LiveCount() { return Live_.load(); }

    // Reads base + ".PRG" of any version (with its ".PCM" comments for version 02).
    // False, and nothing changed, when there is no such file; EProgramFileError (the file
    // named) for a corrupt one, which also leaves the task as it was.
    bool LoadFromFile(const std::string& base);
    // What the last LoadFromFile read the task without (ReadProgramFile's warnings).
    std::vector<std::string> LoadWarnings;
    // Writes base + ".PRG" in the current version; std::runtime_error when it fails, the
    // previous file staying as it was.
    void SaveToFile(const std::string& base) const;

    int StepCount() const { return static_cast<int>(Record_.Lines.size()); }
    const TProgramStep& GetStep(int i) const { return Record_.Lines.at(static_cast<size_t>(i)); }
    const TModuleArray& Steps() const { return Record_.Lines; }
    void SetStepCount(int n) { Record_.Lines.resize(static_cast<size_t>(std::max(n, 0))); }
    void SetStep(int i, const TProgramStep& step) { Record_.Lines.at(static_cast<size_t>(i)) = step; }
    void ClearSteps() { Record_.Lines.clear(); }

    TTaskHeader Header;

    // The controller's transfer record: task number, flash byte and the steps.
    TSbcProgram& TransferRecord() { return Record_; }
    const TSbcProgram& TransferRecord() const { return Record_; }
    // Takes every step of a record read from the controller (which keeps no comments).
    void TakeTransferSteps(const TSbcProgram& record) { Record_.Lines = record.Lines; }

    // Adds to `recipeTask` an item for each parameter of each step that takes its value
    // from the recipe: step order, then parameter order.
    void BuildRecipeItems(TZimraRecipeTask& recipeTask) const;

  private:
    TSbcProgram Record_;
    static std::atomic<int> Live_;
};

// A task program: task i (0-based) is stored in the file of task number i + 1.
class TZimraProgram {
  public:
    int Count() const { return static_cast<int>(Tasks_.size()); }
    TZimraProgramTask& Task(int i) { return *Tasks_.at(static_cast<size_t>(i)); }
    const TZimraProgramTask& Task(int i) const { return *Tasks_.at(static_cast<size_t>(i)); }
    void Clear() { Tasks_.clear(); }
    // A different count replaces every task by n empty ones; the same count keeps them.
    void SetTaskCount(int n);

    // Loads each task's file from the folder `prefix` (ending with its separator); a
    // missing file leaves its task as it was. How many files were read; a corrupt file
    // stops the load with EProgramFileError.
    int LoadFromDir(const std::string& prefix);
    // Saves every task into the folder; std::runtime_error at the first failure.
    void SaveToDir(const std::string& prefix) const;
    // How many backups one second's folder name can take ("-2" to "-1000").
    static constexpr int MaxBackupsPerSecond = 1000;
    // Saves every task into a new folder folder/Backup/<ddMMMyy hhmmss>/ (created with its
    // parents), "<ddMMMyy hhmmss>-2/" and on for later backups within the same second: an
    // existing backup is never written over. The folder used; std::runtime_error when it
    // cannot be created or written.
    std::string SaveBackup(const std::string& folder, std::chrono::system_clock::time_point now =
                                                          std::chrono::system_clock::now()) const;

    // Gives `recipe` one task per program task with the items the steps now call for,
    // keeping the recipe's values by position (task t, item i).
    void BuildRecipe(TZimraRecipe& recipe) const;
    // The comments of `stored` on the steps at the same places (task i, step j where both
    // exist): a program read from the controller comes without them.
    void TakeComments(const TZimraProgram& stored);

  private:
    std::vector<std::unique_ptr<TZimraProgramTask>> Tasks_;
};

// "ddMMMyy hhmmss" in English month names: the name of a backup folder.
std::string BackupFolderName(std::chrono::system_clock::time_point when);

}  // namespace ryvorn
