// SPDX-License-Identifier: MIT
#include "app/ui/program_transfer_actions.h"

#include <QAction>
#include <QMenu>
#include <exception>

#include "app/main_shell.h"
#include "app/ui/main_window.h"
#include "device/sbc_device.h"
#include "program/program_com_controller.h"
#include "program/program_document.h"
#include "program/project_transfer.h"
#include "program/recipe_document.h"
#include "program/ui/program_com_dialog.h"

namespace ryvorn {

namespace {

// Outside the Program Builder's debug mode every written task is also saved to the
// controller's flash, and recipes are loaded from flash before they are read; programs
// are read from the working memory.
constexpr int WriteOptions = TProgramComController::UseFlash;
constexpr int ProgramReadOptions = 0;
constexpr int RecipeReadOptions = TProgramComController::UseFlash;

using TDialogKind = TMainWindowHost::TDialogKind;

}  // namespace

// Parenting to the window lets Qt delete this object with it. The five actions are added in menu
// order, with a separator between the program group and the recipe group.
TProgramTransferActions::TProgramTransferActions(TfrmMainExt& window, QMenu& menu)
    : QObject(&window), Window_(window) {
    Add(menu, "Write program to device", &TProgramTransferActions::WriteProgram);
    Add(menu, "Read program from device", &TProgramTransferActions::ReadProgram);
    Add(menu, "Verify program on device", &TProgramTransferActions::VerifyProgram);
    menu.addSeparator();
    Add(menu, "Write recipes to device", &TProgramTransferActions::WriteRecipes);
    Add(menu, "Read recipes from device", &TProgramTransferActions::ReadRecipes);
}

// The caption also serves as the action's object name, so the action can be found by its text.
// Each action is kept in Actions_ so that UpdateEnabled can switch all of them at once.
QAction* TProgramTransferActions::Add(QMenu& menu, const char* caption,
                                      void (TProgramTransferActions::*slot)()) {
    auto* action = menu.addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(caption));
    connect(action, &QAction::triggered, this, slot);
    Actions_.push_back(action);
    return action;
}

// All actions share one state. They are enabled only when the shell is running, on-line, has its
// link open and has a non-zero device id code; any one of these failing disables them all.
void TProgramTransferActions::UpdateEnabled() {
    TMainShell& shell = Window_.Shell();
    const bool ready =
        shell.Running() && shell.Online() && shell.LinkOpen() && shell.LiveDevice().IdCode() != 0;
    for (QAction* action : Actions_) action->setEnabled(ready);
}

// The folder is asked for anew on every call, so a change of project takes effect at the next
// action.
std::string TProgramTransferActions::Folder() const { return Window_.Shell().ProjectDataDirectory(); }

void TProgramTransferActions::Report(const std::string& line) { Window_.Shell().AddReport(line); }

// The same text goes to the report as one line and to an error box with a line break. Because it
// returns void, callers can write "return Fail(...)" to stop at once.
void TProgramTransferActions::Fail(const std::string& what, const std::string& why) {
    Report(what + " failed: " + why);
    Window_.ShowMessage(TDialogKind::Error, what + " failed:\n" + why, TMainWindowHost::Ok);
}

// The stored program is required here: a load problem throws and is reported by the catch below,
// before anything is sent. WriteOptions includes UseFlash, which is why the success line mentions
// flash.
void TProgramTransferActions::WriteProgram() {
    const std::string what = "Write program to device";
    try {
        TZimraProgram program;
        LoadStoredProgram(Folder(), program, true);
        std::string error;
        TMainShell& shell = Window_.Shell();
        if (!TProgramComDialog::WriteProgram(&Window_, program, WriteOptions, shell.Worker(),
                                             shell.LiveDevice(), error)) {
            // Returning here skips the success report.
            return Fail(what, error);
        }
        Report("Program written to the device (" + std::to_string(StepTotal(program)) +
               " steps) and saved in its flash");
    } catch (const std::exception& e) {
        Fail(what, e.what());
    }
}

// The stored program is loaded before the device is touched, so a corrupt or missing required file
// throws before any transfer. On a failed read the failure is already reported, and callers only
// need to return on nullptr.
std::unique_ptr<TZimraProgram> TProgramTransferActions::ReadFromDevice(const std::string& what,
                                                                       TZimraProgram& stored,
                                                                       bool storedRequired,
                                                                       bool& keepsOptionMask) {
    LoadStoredProgram(Folder(), stored, storedRequired);
    std::string error;
    TMainShell& shell = Window_.Shell();
    auto read =
        TProgramComDialog::ReadProgram(&Window_, shell.Worker(), shell.LiveDevice(), error, keepsOptionMask);
    if (!read) Fail(what, error);
    return read;
}

void TProgramTransferActions::ReadProgram() {
    const std::string what = "Read program from device";
    try {
        // The stored program lends its comments; a corrupt one stops the read first.
        TZimraProgram stored;
        // Starts true and is passed by reference, so the device read may change it before the
        // comparison and the store use it.
        bool keepsOptionMask = true;
        auto read = ReadFromDevice(what, stored, false, keepsOptionMask);
        if (!read) return;
        TZimraProgram compared;
        // The comparison is made against a copy holding read->Count() entries, while *read itself
        // is what gets stored below.
        CopyProgram(*read, compared, read->Count());
        const TProgramVerifyResult result = VerifyReadProgram(stored, compared, keepsOptionMask);
        // The question is asked only when a stored program with steps exists and differs. An empty
        // stored program (StepTotal 0) is replaced without asking.
        if (StepTotal(stored) > 0 && !result.Same) {
            for (const std::string& line : result.Log) Report(line);
            const auto answer = Window_.ShowMessage(
                TDialogKind::Confirmation,
                "The program read from the device differs from the stored one (see the report).\n"
                "Replace the stored program with it?",
                TMainWindowHost::Yes | TMainWindowHost::No);
            if (answer != TMainWindowHost::Yes)
                return Report("The program read from the device was not stored");
        }
        // The stored program is passed along so that its comments can be carried over into the
        // stored read.
        StoreReadProgram(Folder(), *read, stored, keepsOptionMask);
        Report("Program read from the device (" + std::to_string(StepTotal(*read)) +
               " steps) and stored in " + Folder());
    } catch (const std::exception& e) {
        Fail(what, e.what());
    }
}

void TProgramTransferActions::VerifyProgram() {
    const std::string what = "Verify program on device";
    try {
        TZimraProgram stored;
        bool keepsOptionMask = true;
        // Verifying needs something to compare against, so here a missing stored program is an
        // error, unlike in ReadProgram.
        auto read = ReadFromDevice(what, stored, true, keepsOptionMask);
        if (!read) return;
        const TProgramVerifyResult result = VerifyReadProgram(stored, *read, keepsOptionMask);
        for (const std::string& line : result.Log) Report(line);
        // A match is only reported in the memo; a message box appears only on a difference.
        if (result.Same) return Report("Program Verify Ok");
        std::string text = "Program Verify Failed";
        // The first difference, when the verifier gives one, pins the failure to a task and step
        // in both the report and the box.
        if (result.First) {
            text += "\nat task " + std::to_string(result.First->Task) + ", step " +
                    std::to_string(result.First->Step) + ": " + result.First->What;
        }
        Report(text);
        Window_.ShowMessage(TDialogKind::Warning, text, TMainWindowHost::Ok);
    } catch (const std::exception& e) {
        Fail(what, e.what());
    }
}

void TProgramTransferActions::WriteRecipes() {
    const std::string what = "Write recipes to device";
    try {
        // Only recipes with files in the project folder are written. An empty list fails and names
        // the expected file pattern.
        const std::vector<int> numbers = StoredRecipeNumbers(Folder());
        if (numbers.empty()) return Fail(what, "no recipe files (TR-<task>-1-<number>.RCP) in " + Folder());
        TMainShell& shell = Window_.Shell();
        // Recipes go one at a time, and the first failure stops the loop. Recipes written before
        // it stay on the device.
        for (int number : numbers) {
            TZimraProgram program;
            TZimraRecipe recipe;
            LoadStoredRecipe(Folder(), number, program, recipe);
            std::string error;
            if (!TProgramComDialog::WriteRecipe(&Window_, recipe, WriteOptions, shell.Worker(),
                                                shell.LiveDevice(), error)) {
                return Fail(what, "recipe " + std::to_string(number) + ": " + error);
            }
            Report("Recipe " + std::to_string(number) + " written to the device and saved in its flash");
        }
    } catch (const std::exception& e) {
        Fail(what, e.what());
    }
}

void TProgramTransferActions::ReadRecipes() {
    const std::string what = "Read recipes from device";
    try {
        std::vector<int> numbers = StoredRecipeNumbers(Folder());
        // With no recipe files stored, recipe 1 is still read, so an empty project can get its
        // recipes from the device.
        if (numbers.empty()) numbers.push_back(1);
        TMainShell& shell = Window_.Shell();
        for (int number : numbers) {
            TZimraProgram program;
            TZimraRecipe recipe;
            LoadStoredRecipe(Folder(), number, program, recipe);
            // Read into a copy: a failed read leaves the recipe files as they are.
            TZimraRecipe read = recipe;
            std::string error;
            if (!TProgramComDialog::ReadRecipe(&Window_, read, RecipeReadOptions, shell.Worker(),
                                               shell.LiveDevice(), error)) {
                return Fail(what, "recipe " + std::to_string(number) + ": " + error);
            }
            // Storing returns the tasks the read recipe was saved for; only their count is
            // reported.
            const std::vector<int> tasks = StoreReadRecipe(Folder(), read);
            Report("Recipe " + std::to_string(number) + " read from the device (" +
                   std::to_string(tasks.size()) + " tasks) and stored in " + Folder());
        }
    } catch (const std::exception& e) {
        Fail(what, e.what());
    }
}

}  // namespace ryvorn
