// SPDX-License-Identifier: MIT
// "program write|read|verify DIR" and "recipe write|read DIR NUMBER": a whole program or
// recipe moved between a program folder and the controller by the program transfer
// controller, with the states and messages its window shows.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/program_load_warnings.h"
#include "cli/signalled_session.h"
#include "program/program_com_controller.h"
#include "program/program_document.h"
#include "program/program_transfer_documents.h"
#include "program/project_transfer.h"
#include "program/recipe_document.h"

namespace ryvorn::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Every task's job is bounded by its own watchdogs; this only guards against a worker that
// never comes back.
constexpr auto TransferBound = std::chrono::minutes(60);

std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The line a failed operation ends with: the controller's message, the task it failed in,
// and why, when the link or the reply said.
std::string FailureText(const TProgramComController& c) {
    std::string text = Trimmed(c.Message());
    // Loading a program from flash has no message of its own in the window.
    if (text.empty()) text = "Error loading program from FLASH";
    const uint8_t state = c.State();
    if (state != pcsNoCommunication && state != pcsInfoFailed && state != pcsTaskCountDiffers)
        text += " (task " + std::to_string(c.TaskIndex() + 1) + ")";
    const std::string reason = c.FailureReason();
    if (!reason.empty()) text += ": " + reason;
    return text;
}

void ShowProgress(const TProgramComController& c) {
    std::fprintf(stderr, "\r%-52s task %2d of %2d %3d%%", c.StatusText().c_str(), c.TaskIndex() + 1,
                 c.DeviceTaskCount(), c.Progress());
    std::fflush(stderr);
}

// Runs one operation of the transfer controller on the worker to its end, as the window
// does; `after` takes the result once it succeeded. False (the command failed with the
// controller's message) otherwise.
bool RunTransfer(CliContext& ctx, const std::string& command,
                 const std::function<bool(TProgramComController&)>& start,
                 const std::function<void(TProgramComController&)>& after) {
    SignalledSession run;
    if (!run.Open(ctx)) return false;
    WorkerSession& session = run.Session();
    session.Device().SetEncrypt(ctx.Scrambler());
    // The worker cycles the controller's device only while the connected one is active.
    session.Device().SetActive(true);
    TProgramComController controller(session.Worker(), session.Device());
    const bool terminal = isatty(STDERR_FILENO) != 0;
    bool shown = false;
    // Every hook ends the main thread's wait, so that the end is seen at once.
    controller.SetOnStateChange([](TProgramComController&) {});
    controller.SetOnJobStateChange([&](TProgramComController& c) {
        if (!terminal) return;
        ShowProgress(c);
        shown = true;
    });
    controller.SetOnProgress([&](TProgramComController& c) {
        if (!terminal) return;
        ShowProgress(c);
        shown = true;
    });
    if (!start(controller)) {
        ctx.Fail(command + ": the transfer could not be started");
        return false;
    }
    session.Start();
    const auto bound = Clock::now() + TransferBound;
    while (!controller.Finished() && !run.Stopped() && Clock::now() < bound) {
        const auto deadline = std::min(controller.NoCommunicationDeadline(), bound);
        session.Invoker().WaitServing(
            [&] { return controller.Finished() || run.Stopped() || Clock::now() >= deadline; }, deadline);
        controller.Tick();
    }
    if (shown) std::fputs("\n", stderr);
    if (run.Stopped()) {
        controller.Close();
        ctx.Fail(command + ": interrupted; the controller may hold an incomplete transfer");
        return false;
    }
    if (!controller.Finished()) {
        controller.Close();
        ctx.Fail(command + ": the transfer did not end within an hour");
        return false;
    }
    if (!controller.Succeeded()) {
        const std::string text = FailureText(controller);
        controller.Close();
        ctx.Fail(command + ": " + text);
        return false;
    }
    if (after) after(controller);
    controller.Close();
    return true;
}

int Options(bool flash) { return flash ? TProgramComController::UseFlash : 0; }

void RunProgramWrite(CliContext& ctx, const std::string& dir, bool flash) {
    const std::string command = "program write";
    Guarded(ctx, command, [&] {
        TZimraProgram program;
        LoadStoredProgram(dir, program, true);
        WarnProgramLoad(ctx, command, program);
        RunTransfer(
            ctx, command, [&](TProgramComController& c) { return c.WriteProgram(program, Options(flash)); },
            [&](TProgramComController& c) {
                std::printf("Wrote %d tasks (%d steps) to the controller%s\n", c.DeviceTaskCount(),
                            StepTotal(program), flash ? " and saved each to its flash" : "");
            });
    });
}

// The controller's program read whole; nullptr (the failure reported) otherwise.
std::unique_ptr<TZimraProgram> ReadControllerProgram(CliContext& ctx, const std::string& command, bool flash,
                                                     bool& keepsOptionMask) {
    std::unique_ptr<TZimraProgram> read;
    RunTransfer(
        ctx, command, [&](TProgramComController& c) { return c.ReadProgram(Options(flash)); },
        [&](TProgramComController& c) {
            read = c.TakeProgram();
            keepsOptionMask = c.KeepsOptionMask();
        });
    return read;
}

void RunProgramRead(CliContext& ctx, const std::string& dir, bool flash) {
    const std::string command = "program read";
    Guarded(ctx, command, [&] {
        // The stored program lends its comments and headers; a corrupt one stops the read
        // before anything is asked of the controller.
        TZimraProgram stored;
        LoadStoredProgram(dir, stored, false);
        WarnProgramLoad(ctx, command, stored);
        bool keepsOptionMask = true;
        const auto read = ReadControllerProgram(ctx, command, flash, keepsOptionMask);
        if (!read) return;
        // Only a program read whole replaces the stored one.
        StoreReadProgram(dir, *read, stored, keepsOptionMask);
        std::printf("Read %d tasks (%d steps) into %s\n", read->Count(), StepTotal(*read), dir.c_str());
    });
}

void RunProgramVerify(CliContext& ctx, const std::string& dir, bool flash) {
    const std::string command = "program verify";
    Guarded(ctx, command, [&] {
        TZimraProgram stored;
        LoadStoredProgram(dir, stored, true);
        WarnProgramLoad(ctx, command, stored);
        bool keepsOptionMask = true;
        const auto read = ReadControllerProgram(ctx, command, flash, keepsOptionMask);
        if (!read) return;
        const TProgramVerifyResult result = VerifyReadProgram(stored, *read, keepsOptionMask);
        for (const std::string& line : result.Log) std::printf("%s\n", line.c_str());
        if (const auto& difference = result.First) {
            ctx.Fail(command + ": the controller's program differs from " + dir + " at task " +
                     std::to_string(difference->Task) + ", step " + std::to_string(difference->Step) + ": " +
                     difference->What);
        } else if (!result.Same) {
            ctx.Fail(command + ": the controller's program differs from " + dir);
        } else {
            std::printf("The controller's program is the same as %s (%d tasks, %d steps)\n", dir.c_str(),
                        read->Count(), StepTotal(*read));
        }
    });
}

// The task numbers (from 1) as "1, 3-5".
std::string TaskList(const std::vector<int>& tasks) {
    std::string text;
    for (size_t i = 0; i < tasks.size();) {
        size_t j = i;
        while (j + 1 < tasks.size() && tasks[j + 1] == tasks[j] + 1) ++j;
        text += (text.empty() ? "" : ", ") + std::to_string(tasks[i] + 1);
        if (j > i) text += "-" + std::to_string(tasks[j] + 1);
        i = j + 1;
    }
    return text;
}

void RunRecipeWrite(CliContext& ctx, const std::string& dir, int number, bool flash) {
    const std::string command = "recipe write";
    Guarded(ctx, command, [&] {
        TZimraProgram program;
        TZimraRecipe recipe;
        const int recipeFiles = LoadStoredRecipe(dir, number, program, recipe);
        WarnProgramLoad(ctx, command, program);
        if (recipeFiles == 0)
            throw std::runtime_error("no recipe files (TR-<task>-1-" + std::to_string(number) + ".RCP) in " +
                                     dir);
        // The controller takes a recipe task value by value and has no request that empties
        // one: a task without values sends nothing and the controller keeps the values it
        // holds. A recipe without any value would change nothing at all while reporting
        // success, so it is refused; tasks without values are named in the report.
        std::vector<int> withValues;
        int values = 0;
        for (int t = 0; t < recipe.Count(); ++t) {
            if (recipe.Task(t).ItemCount() == 0) continue;
            withValues.push_back(t);
            values += recipe.Task(t).ItemCount();
        }
        if (values == 0) {
            return ctx.Fail(command + ": the program in " + dir +
                                " takes no parameter from a recipe, so recipe " + std::to_string(number) +
                                " has no values to write; nothing was written and the controller keeps its "
                                "recipe",
                            2);
        }
        RunTransfer(
            ctx, command, [&](TProgramComController& c) { return c.WriteRecipe(recipe, Options(flash)); },
            [&](TProgramComController& c) {
                const int written = static_cast<int>(std::count_if(
                    withValues.begin(), withValues.end(), [&](int t) { return t < c.DeviceTaskCount(); }));
                const int untouched = c.DeviceTaskCount() - written;
                std::printf("Wrote recipe %d of %d tasks to the controller%s: %d values in task%s %s", number,
                            c.DeviceTaskCount(), flash ? " and saved each to its flash" : "", values,
                            withValues.size() == 1 ? "" : "s", TaskList(withValues).c_str());
                if (untouched > 0)
                    std::printf("; %d task%s without recipe values received none and keep%s the controller's",
                                untouched, untouched == 1 ? "" : "s", untouched == 1 ? "s" : "");
                std::printf("\n");
            });
    });
}

void RunRecipeRead(CliContext& ctx, const std::string& dir, int number, bool flash) {
    const std::string command = "recipe read";
    Guarded(ctx, command, [&] {
        TZimraProgram program;
        TZimraRecipe recipe;
        LoadStoredRecipe(dir, number, program, recipe);
        WarnProgramLoad(ctx, command, program);
        // The controller reads into a copy: a failed read leaves the recipe files as they are.
        TZimraRecipe read = recipe;
        if (!RunTransfer(
                ctx, command, [&](TProgramComController& c) { return c.ReadRecipe(read, Options(flash)); },
                nullptr)) {
            return;
        }
        const std::vector<int> tasks = StoreReadRecipe(dir, read);
        int values = 0;
        for (int t : tasks) values += read.Task(t).ItemCount();
        std::printf("Read recipe %d (%zu tasks, %d values) into %s\n", number, tasks.size(), values,
                    dir.c_str());
    });
}

struct TransferOptions {
    std::string Dir;
    int Recipe = 1;
    bool Flash = false;
};

}  // namespace

void AddProgramTransferCommands(CLI::App& program, CLI::App& recipe, CliContext& ctx) {
    auto o = std::make_shared<TransferOptions>();
    const auto flash = [o](CLI::App* command, const char* text) {
        command->add_flag("--flash", o->Flash, text);
    };
    const char* exitText =
        "Exit status 0 when the transfer ended in its success state, 1 (with the controller's message) "
        "otherwise.";

    auto* write = program.add_subcommand("write", "Write the program of DIR to the controller, task by task");
    write->add_option("DIR", o->Dir, "The program folder")->required();
    flash(write, "Also save every task to the controller's flash memory");
    write->footer(exitText);
    write->callback([&ctx, o] { RunProgramWrite(ctx, o->Dir, o->Flash); });

    auto* read = program.add_subcommand(
        "read", "Read the controller's program into DIR (its task files replaced only after a whole read)");
    read->add_option("DIR", o->Dir, "The program folder (created when missing)")->required();
    flash(read, "Load every task from the controller's flash memory before reading it");
    read->footer(
        "The comments and task headers of the program stored in DIR are kept by position: the controller "
        "keeps neither.");
    read->callback([&ctx, o] { RunProgramRead(ctx, o->Dir, o->Flash); });

    auto* verify = program.add_subcommand(
        "verify", "Read the controller's program into memory and compare it with DIR's, block by block");
    verify->add_option("DIR", o->Dir, "The program folder")->required();
    flash(verify, "Load every task from the controller's flash memory before reading it");
    verify->footer(
        "The differences are printed as the Program Builder lists them; exit status 1 names the first "
        "differing task and step.");
    verify->callback([&ctx, o] { RunProgramVerify(ctx, o->Dir, o->Flash); });

    auto* rwrite =
        recipe.add_subcommand("write", "Write recipe NUMBER of DIR to the controller, task by task");
    rwrite->add_option("DIR", o->Dir, "The program folder")->required();
    rwrite->add_option("NUMBER", o->Recipe, "The recipe number (1 to 256)")
        ->required()
        ->check(CLI::Range(1, 256));
    flash(rwrite, "Also save every task's recipe to the controller's flash slot NUMBER - 1");
    rwrite->footer(exitText);
    rwrite->callback([&ctx, o] { RunRecipeWrite(ctx, o->Dir, o->Recipe, o->Flash); });

    auto* rread = recipe.add_subcommand(
        "read", "Read the controller's recipe into DIR's recipe files of NUMBER (tasks with recipe items)");
    rread->add_option("DIR", o->Dir, "The program folder")->required();
    rread->add_option("NUMBER", o->Recipe, "The recipe number (1 to 256)")
        ->required()
        ->check(CLI::Range(1, 256));
    flash(rread, "Load every task's recipe from the controller's flash slot NUMBER - 1 before reading it");
    rread->footer(exitText);
    rread->callback([&ctx, o] { RunRecipeRead(ctx, o->Dir, o->Recipe, o->Flash); });
}

}  // namespace ryvorn::cli
