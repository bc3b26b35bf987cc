// SPDX-License-Identifier: MIT
#include "program/program_model_helper.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "program/pm_model.h"
#include "program/program_document.h"

namespace ryvorn {
namespace {

// Index into the first step's Params of a jump block; that parameter holds the 1-based task step
// number of the jump's target.
constexpr int kJumpTargetParam = 2;

// Turns "dir" into "dir/" and leaves "dir/" and "" as they are, because the document's loaders
// append file names directly.
std::string FolderPrefix(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

void TitleEverything(TPmModel& model) {
    for (TProgramModelBase* object : model.Iterate()) {
        // A block's markers carry its name.
        if (object->Kind() == TPmKind::FunctionBlock || object->Kind() == TPmKind::AtomicBlock ||
            object->Kind() == TPmKind::SubRoutine) {
            auto* tagged = static_cast<TPmTaggedBlock*>(object);
            // A tagged block that has its markers takes its first step's comment as its title.
            // UniqueTitle below then starts from that title.
            if (tagged->HasTags()) tagged->SetTitle(tagged->Steps().GetStep(0).Comment);
        }
        // Every object the model iterates gets a title that is unique in the model.
        object->SetTitle(model.UniqueTitle(*object));
    }
}

void ResolveJumps(TPmModel& model, TPmcTask& task) {
    for (int i = 0; i < task.Count(); ++i) {
        if (task.Block(i).Kind() != TPmKind::Jump) continue;
        auto& jump = static_cast<TPmJumpBlock&>(task.Block(i));
        try {
            // Target 0 is a jump without a target, as saving writes it.
            jump.SetJumpTo(task.BlockAtStep(jump.Steps().GetStep(0).Params[kJumpTargetParam]));
        } catch (const std::exception& e) {
            // A failing jump is reported through the model and the remaining jumps are still
            // resolved.
            model.ShowMessage(e.what());
        }
    }
}

}  // namespace

// With an empty folder the document is taken as given and nothing is read, which is how
// CompareReadWithStored uses it.
void TProgramModelHelper::Load(const std::string& folder, TPmModel& model, TZimraProgram& document) {
    if (!folder.empty()) {
        document.Clear();
        document.SetTaskCount(kProgramTaskFiles);
        document.LoadFromDir(FolderPrefix(folder));
        for (int t = 0; t < document.Count(); ++t)
            for (const std::string& warning : document.Task(t).LoadWarnings) model.ShowMessage(warning);
    }
    // The model is in update state 1 for the whole rebuild and set to 2 only after titles and
    // jumps are done.
    model.SetUpdateState(1);
    TPmcProgram& program = model.Program();
    program.Clear();
    for (int t = 0; t < document.Count(); ++t) {
        TPmcTask& task = program.AddTask();
        for (const TProgramStep& step : document.Task(t).Steps()) task.AddStep(step);
        // Clears the block under construction, so later AddStep calls on this task start a new
        // block.
        task.EndBuilding();
        // Jump resolution below looks blocks up by step number, so the start numbers must be set
        // first.
        task.UpdateStartNumbers();
    }
    TitleEverything(model);
    // Runs only after all tasks are built and titled; each task resolves its own jumps.
    for (int t = 0; t < program.Count(); ++t) ResolveJumps(model, program.Task(t));
    model.SetUpdateState(2);
}

void TProgramModelHelper::Save(const std::string& folder, TPmModel& model, TZimraProgram& document) {
    {
        // Works on a clone so that renumbering lines never changes the model being edited. The
        // clone's jumps point at cloned blocks, as TPmcTask::Clone sets them.
        const auto clone = model.Program().Clone();
        const auto& program = static_cast<const TPmcProgram&>(*clone);
        document.SetTaskCount(program.Count());
        for (int t = 0; t < program.Count(); ++t) {
            TPmcTask& task = program.Task(t);
            task.RenumberBlocks();
            TZimraProgramTask& target = document.Task(t);
            // StepCount is 1 plus all block steps, so this is exactly the number of steps the loop
            // below writes.
            target.SetStepCount(task.StepCount() - 1);
            // Runs across all blocks, so the steps land in the document in task order.
            int at = 0;
            for (int b = 0; b < task.Count(); ++b)
                for (const TProgramStep& step : task.Block(b).Steps().Steps()) target.SetStep(at++, step);
        }
    }
    std::error_code ec;
    // The folder and its parents are created only after the document is filled. A failure throws
    // with the system's message.
    std::filesystem::create_directories(folder, ec);
    if (ec) throw std::runtime_error("Could not create " + folder + ": " + ec.message());
    document.SaveToDir(FolderPrefix(folder));
}

}  // namespace ryvorn
