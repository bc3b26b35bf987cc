// SPDX-License-Identifier: MIT
// The "tasks" subcommand: the state of the controller's interpreter per task (status,
// selections, registers, values), with a program and recipe selection or a command word
// sent to a task first.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/module_report.h"
#include "device/modules/interpreter_module.h"
#include "device/sbc_device.h"

namespace ryvorn::cli {

namespace {

struct TasksOptions {
    bool Json = false;
    // Each list stays empty unless its option is given. The parser requires exactly three or two
    // values, so RunTasks indexes them without a size check.
    std::vector<int> Select;   // TASK PROGRAM RECIPE
    std::vector<int> Command;  // TASK WORD
};

// Status, the registers, the three values and the one value of every task.
constexpr uint16_t AllTaskFields = 0x000F;

// Joins the first count values: {10, 0, 0} gives "10 0 0" in text and "[10,0,0]" in JSON.
std::string Numbers(const int32_t* values, size_t count, bool json) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += (i ? (json ? "," : " ") : "") + std::to_string(values[i]);
    return json ? "[" + text + "]" : text;
}

// Status is shown as four hexadecimal digits in text and as a decimal number in JSON; status 1
// gives "0x0001" and 1. t.Registers must hold at least `registers` values.
std::vector<OutputField> TaskFields(size_t task, const TTaskState& t, uint32_t registers) {
    char status[8];
    std::snprintf(status, sizeof status, "0x%04X", t.Status);
    int32_t values[4];
    // The four values are converted to int32_t so Numbers can print them the same way as the
    // registers.
    for (size_t i = 0; i < 4; ++i) values[i] = static_cast<int32_t>(t.Values[i]);
    return {{"Task", "task", std::to_string(task), std::to_string(task)},
            {"Status", "status", status, std::to_string(t.Status)},
            {"Program", "program", std::to_string(t.ProgramSelection), std::to_string(t.ProgramSelection)},
            {"Recipe", "recipe", std::to_string(t.RecipeSelection), std::to_string(t.RecipeSelection)},
            {"Registers", "registers", Numbers(t.Registers.data(), registers, false),
             Numbers(t.Registers.data(), registers, true)},
            {"Values", "values", Numbers(values, 4, false), Numbers(values, 4, true)}};
}

void RunTasks(CliContext& ctx, const TasksOptions& o) {
    TLink* link = ctx.Link();
    if (!link) return;
    TOxSbcDevice device(link->Address(), link->Prot());
    TOxSbcInterpreterModule& interpreter = device.Interpreter();
    // Info runs first because the task count it fills in is needed to check the task numbers
    // given.
    if (!RunOperation(ctx, "tasks", interpreter, &TOxSbcInterpreterModule::Info)) return;
    const uint32_t tasks = interpreter.TaskCount();
    // Both --select and --command are checked before anything is sent. A zero count is caught
    // first, so the message never computes tasks - 1 from zero. With 4 tasks, task 4 fails as "not
    // one of the 4 tasks (0..3)".
    for (const std::vector<int>* given : {&o.Select, &o.Command}) {
        if (!given->empty() && tasks == 0) return ctx.Fail("tasks: the interpreter has no tasks", 2);
        if (!given->empty() && static_cast<uint32_t>(given->front()) >= tasks) {
            return ctx.Fail("tasks: task " + std::to_string(given->front()) + " is not one of the " +
                                std::to_string(tasks) + " tasks (0.." + std::to_string(tasks - 1) + ")",
                            2);
        }
    }
    if (!o.Select.empty()) {
        // The parser holds all three values to 0..255, so each narrowing cast keeps its value.
        const auto task = static_cast<uint8_t>(o.Select[0]);
        interpreter.SetSelectedTask(task);
        interpreter.SetSelections(task, static_cast<uint8_t>(o.Select[1]), static_cast<uint8_t>(o.Select[2]));
        if (!RunOperation(ctx, "tasks", interpreter, &TOxSbcInterpreterModule::Select)) return;
    }
    if (!o.Command.empty()) {
        const auto task = static_cast<uint8_t>(o.Command[0]);
        // One bit per task: task 3 gives mask 0x0008.
        interpreter.SetCommandMask(static_cast<uint16_t>(1u << task));
        interpreter.SetCommandWord(task, static_cast<uint16_t>(o.Command[1]));
        if (!RunOperation(ctx, "tasks", interpreter, &TOxSbcInterpreterModule::Command)) return;
    }
    // The query flags are set before Query so that every field TaskFields prints is requested.
    interpreter.SetQueryFlags(AllTaskFields);
    if (!RunOperation(ctx, "tasks", interpreter, &TOxSbcInterpreterModule::Query)) return;
    for (uint32_t task = 0; task < tasks; ++task) {
        // Each task is selected in turn and read with QuerySelect. One failure ends the command
        // before anything is printed.
        interpreter.SetSelectedTask(static_cast<uint8_t>(task));
        if (!RunOperation(ctx, "tasks", interpreter, &TOxSbcInterpreterModule::QuerySelect)) return;
    }

    const auto table = interpreter.Tasks();
    const uint32_t registers = interpreter.RegistersPerTask();
    std::vector<std::string> items;
    for (uint32_t task = 0; task < tasks; ++task) {
        const auto fields = TaskFields(task, table[task], registers);
        if (o.Json) {
            items.push_back(JsonObject(fields));
            continue;
        }
        // In text mode, tasks are separated by a blank line.
        if (task) std::puts("");
        PrintFields(fields, false);
    }
    if (o.Json) {
        // In JSON mode, one object holds the module version and the array of task objects.
        PrintFields({{"", "version", "", std::to_string(interpreter.ModuleVersion())},
                     {"", "tasks", "", JsonArray(items)}},
                    true);
    }
    if (!o.Command.empty() && !o.Json) {
        // The response word is printed only for the commanded task, and only in text mode.
        std::printf("\nResponse: 0x%04X\n", table[static_cast<size_t>(o.Command[0])].ResponseWord);
    }
}

}  // namespace

void AddTasksCommand(CLI::App& app, CliContext& ctx) {
    auto o = std::make_shared<TasksOptions>();
    auto* tasks = app.add_subcommand("tasks", "Show the interpreter's tasks; select a program and recipe");
    tasks->footer(
        "Prints every task of the interpreter (tasks from 0):\n"
        "  Task: 0\n"
        "  Status: 0x0001\n"
        "  Program: 3\n"
        "  Recipe: 1\n"
        "  Registers: 10 0 0 0 0 0 0 0 0 0\n"
        "  Values: 0 0 0 0\n"
        "--select TASK PROGRAM RECIPE selects a task's program and recipe first; --command TASK\n"
        "WORD sends a command word to one task first and prints the task's response word.\n"
        "Example: ryvorn-cli --udp 192.168.0.100 tasks --select 0 3 1");
    tasks->add_flag("--json", o->Json, "Print one JSON object with an array of the tasks");
    tasks->add_option("--select", o->Select, "TASK PROGRAM RECIPE: select a program and recipe for a task")
        ->expected(3)
        ->check(CLI::Range(0, 255));
    tasks->add_option("--command", o->Command, "TASK WORD: send a command word (0..65535) to a task")
        ->expected(2)
        ->check(CLI::Range(0, 65535));
    tasks->callback([&ctx, o] { RunTasks(ctx, *o); });
}

}  // namespace ryvorn::cli
