// SPDX-License-Identifier: MIT
// The "program" and "recipe" subcommands: a stored program's task files and its recipe
// files shown and converted to the current file versions, and two programs compared block
// by block, on folders alone; the transfers to and from the controller join the groups
// from cmd_program_transfer.cpp.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/program_load_warnings.h"
#include "device/catalogue/module_catalogue.h"
#include "device/catalogue/param_formatters.h"
#include "device/catalogue/text_param.h"
#include "device/fixed_point_text.h"
#include "program/pm_model.h"
#include "program/program_block.h"
#include "program/program_document.h"
#include "program/program_file.h"
#include "program/program_model_helper.h"
#include "program/recipe_document.h"
#include "program/recipe_slots.h"

namespace ryvorn::cli {

namespace {

// A folder as the documents take it: with its separator.
std::string Prefix(const std::string& dir) { return dir.empty() || dir.back() == '/' ? dir : dir + "/"; }

// Looks up the module's catalogue entry and returns its short name, or a fixed placeholder of
// question marks when the catalogue has no module with this id, so listings still get a name
// column.
std::string ModuleName(uint16_t id) {
    const TModuleInfo* info = FindModuleDefinition(id);
    return info ? std::string(info->ShortName) : "? ? ? ? ?";
}

// Returns null when the module is unknown or the index is outside its catalogue entry's parameter
// range. Callers use this to skip a step's parameter in the task listing, or to fall back to the
// raw number in the recipe listing.
const TModuleParamInfo* ParamInfo(uint16_t id, int param) {
    const TModuleInfo* info = FindModuleDefinition(id);
    if (!info || param < 0 || param >= info->ParamCount) return nullptr;
    return &info->Params[static_cast<size_t>(param)];
}

// A parameter through its formatter, as text, or scaled. A parameter that may name an
// operand does so only when the step's option mask has its bit (`operand`); otherwise it
// is a number like a recipe value.
std::string ParamText(const TModuleParamInfo& p, int32_t value, bool operand) {
    // The checks run in a fixed order. A formatter wins, except dpParameter when the operand bit
    // is clear. Then a parameter with a text width is unpacked into quoted text. Anything else is
    // scaled by the parameter's Decimals through ValToStr.
    const bool numeric = p.Formatter == TFormatterKind::dpParameter && !operand;
    if (p.Formatter != TFormatterKind::None && !numeric) return FormatParam(p.Formatter, value);
    if (p.TextWidth > 0) return "\"" + UnpackTextParam(value) + "\"";
    return ValToStr(value, p.Decimals);
}

// The buffer holds "0x", eight hex digits and the terminator, so every mask prints at a fixed
// width; for example 5 becomes 0x00000005.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The task's steps as a block starting the task, for its jump labels.
TZimraProgramBlock LabelledBlock(const TZimraProgramTask& task) {
    // Copies the steps into a fresh block so that BuildJumpLabels can work out the labels without
    // touching the task. Both the text view and the JSON view take their labels from this copy.
    TZimraProgramBlock block;
    for (const auto& step : task.Steps()) block.AppendStep(step);
    block.BuildJumpLabels();
    return block;
}

// Prints the header line, then a labels line only when the task has any, then one line per step.
// Step numbers and label targets are counted from 1.
void PrintTaskText(int number, const TZimraProgramTask& task) {
    const auto& h = task.Header;
    std::printf("Task %d: %d steps, header %u %u %u %u %u %u\n", number, task.StepCount(), h.Values[0],
                h.Values[1], h.Values[2], h.Values[3], h.Words[0], h.Words[1]);
    const TZimraProgramBlock block = LabelledBlock(task);
    const auto& labels = block.Labels();
    // Each label shows its text and the step number it points at.
    if (labels.Count() > 0) {
        std::string line = "  Labels:";
        for (int i = 0; i < labels.Count(); ++i) {
            const int32_t target = labels.Item(i).Target;
            line += " " + labels.LabelText(target) + "=" + Number(target);
        }
        std::printf("%s\n", line.c_str());
    }
    for (int i = 0; i < task.StepCount(); ++i) {
        const TProgramStep& step = task.GetStep(i);
        std::string line = "  " + Number(i + 1);
        // The step number, label and module name are padded to widths of 7, 5 and 12. A longer
        // value widens its column instead of being cut, because of the max.
        line.resize(std::max<size_t>(line.size(), 7), ' ');
        std::string label = labels.LabelText(i + 1, true);
        label.resize(std::max<size_t>(label.size(), 5), ' ');
        std::string name = ModuleName(step.ModuleId);
        name.resize(std::max<size_t>(name.size(), 12), ' ');
        line += label + name;
        // Only the parameters the catalogue knows for this step are shown, and unnamed ones are
        // skipped. Bit j of the option mask decides whether parameter j is shown as an operand.
        for (int j = 0; j < KnownParamCount(step); ++j) {
            const TModuleParamInfo* p = ParamInfo(step.ModuleId, j);
            if (!p || p->Name.empty()) continue;
            line += " " + std::string(p->Name) + "=" +
                    ParamText(*p, step.Params[static_cast<size_t>(j)], (step.OptionMask >> j) & 1);
        }
        // The two masks and the comment are added only when they are set, so most steps end after
        // their parameters.
        if (step.RecipeMask) line += " A=" + Hex(step.RecipeMask);
        if (step.OptionMask) line += " B=" + Hex(step.OptionMask);
        if (!step.Comment.empty()) line += "  ; " + step.Comment;
        std::printf("%s\n", line.c_str());
    }
}

// Unlike the text view, every value in Params is emitted raw, whatever the catalogue says. The
// header flattens its Values and then its Words into one array.
std::string TaskJson(int number, const TZimraProgramTask& task) {
    const auto& h = task.Header;
    std::vector<std::string> header;
    for (uint32_t v : h.Values) header.push_back(Number(v));
    for (uint16_t w : h.Words) header.push_back(Number(w));
    std::vector<std::string> steps;
    for (const TProgramStep& s : task.Steps()) {
        std::vector<std::string> params;
        for (int32_t p : s.Params) params.push_back(Number(p));
        steps.push_back(JsonObject({{"", "id", "", Number(s.ModuleId)},
                                    {"", "line", "", Number(s.Line)},
                                    {"", "recipe_mask", "", Number(s.RecipeMask)},
                                    {"", "option_mask", "", Number(s.OptionMask)},
                                    {"", "count", "", Number(s.ParamCount)},
                                    {"", "params", "", JsonArray(params)},
                                    {"", "comment", s.Comment}}));
    }
    // Labels come from the same unmodified block copy as in the text view, as target and label
    // pairs.
    const TZimraProgramBlock block = LabelledBlock(task);
    std::vector<std::string> labels;
    for (int i = 0; i < block.Labels().Count(); ++i) {
        const int32_t target = block.Labels().Item(i).Target;
        labels.push_back(JsonObject(
            {{"", "target", "", Number(target)}, {"", "label", block.Labels().LabelText(target)}}));
    }
    return JsonObject({{"", "task", "", Number(number)},
                       {"", "header", "", JsonArray(header)},
                       {"", "labels", "", JsonArray(labels)},
                       {"", "steps", "", JsonArray(steps)}});
}

// Builds the error text used when a folder holds none of the expected files.
std::string NoFiles(const std::string& what, const std::string& dir) { return "no " + what + " in " + dir; }

// Each task file is loaded on its own. A missing task is skipped, and only the indices that loaded
// are printed. Warnings are reported once, before either the text or the JSON output.
void RunProgramShow(CliContext& ctx, const std::string& dir, bool json) {
    Guarded(ctx, "program show", [&] {
        TZimraProgram program;
        program.SetTaskCount(kProgramTaskFiles);
        std::vector<int> loaded;
        for (int i = 0; i < program.Count(); ++i) {
            // File names and printed task numbers count from 1, while the program's task indices
            // count from 0.
            if (program.Task(i).LoadFromFile(ProgramFileBase(Prefix(dir), i + 1))) loaded.push_back(i);
        }
        // A folder with no task file at all is refused, with the file-name pattern in the message.
        if (loaded.empty()) throw std::runtime_error(NoFiles("task files (TR-<task>-1.PRG)", dir));
        WarnProgramLoad(ctx, "program show", program);
        if (!json) {
            for (int i : loaded) PrintTaskText(i + 1, program.Task(i));
            return;
        }
        std::vector<std::string> tasks;
        for (int i : loaded) tasks.push_back(TaskJson(i + 1, program.Task(i)));
        PrintFields({{"", "tasks", "", JsonArray(tasks)}}, true);
    });
}

// create_directories is called with an error code, so a folder that already exists is no error.
// Only a real failure becomes an exception carrying the system's message.
void MakeFolder(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error("Could not create " + dir + ": " + ec.message());
}

void RunProgramConvert(CliContext& ctx, const std::string& dir, const std::string& out) {
    Guarded(ctx, "program convert", [&] {
        // Everything is read before anything is written, so a corrupt file stops the
        // conversion before it has begun.
        std::vector<std::pair<int, TProgramFileContent>> files;
        // Tasks without a file in DIR are skipped and get no file in OUT.
        for (int task = 1; task <= kProgramTaskFiles; ++task) {
            if (auto content = ReadProgramFile(ProgramFileBase(Prefix(dir), task)))
                files.emplace_back(task, std::move(*content));
        }
        // A step without its comment is converted so: the new file holds what was read.
        for (const auto& file : files)
            for (const std::string& warning : file.second.Warnings) ctx.Warn("program convert: " + warning);
        // The output folder is created only after at least one file has been read, so an empty DIR
        // leaves no new folder behind.
        if (files.empty()) throw std::runtime_error(NoFiles("task files (TR-<task>-1.PRG)", dir));
        MakeFolder(out);
        for (const auto& [task, content] : files) {
            // The base name has no extension; ".PRG" appears only in the report line. The source's
            // version is printed, and the new file is reported as version 03.
            const std::string base = ProgramFileBase(Prefix(out), task);
            WriteProgramFile(base, content.Header, content.Steps);
            std::printf("%s.PRG: version %02d to 03, %zu steps\n", base.c_str(), content.Version,
                        content.Steps.size());
        }
    });
}

// A stored program's task files as a document; a folder without any is refused. What a
// task was read without is told on stderr.
void ReadProgramFolder(CliContext& ctx, const std::string& command, const std::string& dir,
                       TZimraProgram& document) {
    // LoadFromDir returns zero when no task loaded, and that case throws. Warnings are reported
    // under the calling command's name, so both folders in a diff are labelled "program diff".
    document.SetTaskCount(kProgramTaskFiles);
    if (document.LoadFromDir(Prefix(dir)) == 0)
        throw std::runtime_error(NoFiles("task files (TR-<task>-1.PRG)", dir));
    WarnProgramLoad(ctx, command, document);
}

// Both folders must load before anything is compared; a failure in either throws inside Guarded.
// The log is printed whatever the result, and exit code 1 is set only when Compare reports a
// difference.
void RunProgramDiff(CliContext& ctx, const std::string& storedDir, const std::string& readDir) {
    Guarded(ctx, "program diff", [&] {
        TZimraProgram storedDoc;
        TZimraProgram readDoc;
        ReadProgramFolder(ctx, "program diff", storedDir, storedDoc);
        ReadProgramFolder(ctx, "program diff", readDir, readDoc);
        // Both models are built from their documents as a program read from a controller
        // is: the comparison sees the blocks the Program Builder would.
        TPmModel stored;
        TPmModel read;
        TProgramModelHelper helper;
        // Both documents go through the same helper with an empty first argument, so the two
        // models are built alike.
        helper.Load("", stored, storedDoc);
        helper.Load("", read, readDoc);
        std::vector<std::string> log;
        // Compare returns whether the programs match and appends one line per difference to the
        // log.
        const bool same = stored.Program().Compare(read.Program(), log);
        for (const std::string& line : log) std::printf("%s\n", line.c_str());
        if (!same) ctx.ExitCode = 1;
    });
}

// The recipe item each value of a task's recipe file belongs to, from the program's
// recipe masks; empty when the folder holds no task file for it.
std::vector<TZimraRecipeItem> ItemsOfTask(const CliContext& ctx, const std::string& dir, int task,
                                          TModuleArray& steps) {
    // When the task file is missing, the result is empty and `steps` is left as it was. Every
    // value of that task then prints without an item.
    TZimraProgramTask programTask;
    if (!programTask.LoadFromFile(ProgramFileBase(Prefix(dir), task))) return {};
    for (const std::string& warning : programTask.LoadWarnings) ctx.Warn("recipe show: " + warning);
    // The recipe task takes a 0-based index, while `task` counts from 1.
    TZimraRecipeTask recipeTask(task - 1);
    programTask.BuildRecipeItems(recipeTask);
    // The steps are handed back so the caller can find the module of each item's StepIndex.
    steps = programTask.Steps();
    return recipeTask.Items();
}

// A recipe value paired with the item it sets. Values past the end of the item list keep no Item
// and Module 0.
struct RecipeValue {
    int32_t Value = 0;
    std::optional<TZimraRecipeItem> Item;
    uint16_t Module = 0;
};

// Values and items are matched by position: value i belongs to item i. For example, a file with 5
// values against 3 items prints values 4 and 5 as having no item in the program, and items beyond
// the last value are not shown.
void RunRecipeShow(CliContext& ctx, const std::string& dir, int number, bool json) {
    Guarded(ctx, "recipe show", [&] {
        std::vector<std::string> tasksJson;
        int found = 0;
        for (int task = 1; task <= kProgramTaskFiles; ++task) {
            const auto file = ReadRecipeFile(RecipeFileBase(Prefix(dir), task, number));
            // A task without a recipe file is skipped; `found` counts only the files that were
            // read.
            if (!file) continue;
            ++found;
            TModuleArray steps;
            const auto items = ItemsOfTask(ctx, dir, task, steps);
            std::vector<RecipeValue> values;
            for (size_t i = 0; i < file->Values.size(); ++i) {
                RecipeValue v{file->Values[i], std::nullopt, 0};
                if (i < items.size()) {
                    v.Item = items[i];
                    v.Module = steps[static_cast<size_t>(items[i].StepIndex)].ModuleId;
                }
                values.push_back(v);
            }
            // Text output is printed task by task. JSON is collected across all tasks and printed
            // once after the loop.
            if (!json) {
                std::printf("Task %d: %zu values, version %02d, %zu items in the program\n", task,
                            values.size(), file->Version, items.size());
                for (size_t i = 0; i < values.size(); ++i) {
                    const auto& v = values[i];
                    std::string line = "  " + Number(static_cast<int64_t>(i + 1)) + "  ";
                    if (v.Item) {
                        const TModuleParamInfo* p = ParamInfo(v.Module, v.Item->ParamIndex);
                        // Recipe values always go through ParamText as numbers, never as operands.
                        // When the parameter is unknown, the raw value is printed after an empty
                        // name.
                        line += "step " + Number(v.Item->StepIndex + 1) + " " + ModuleName(v.Module) + " " +
                                (p ? std::string(p->Name) : "") + " = " +
                                (p ? ParamText(*p, v.Value, false) : Number(v.Value));
                    } else {
                        line += "(no item in the program) = " + Number(v.Value);
                    }
                    std::printf("%s\n", line.c_str());
                }
                continue;
            }
            std::vector<std::string> valuesJson;
            for (const auto& v : values) {
                // A value without an item, or whose parameter the catalogue lacks, gets JSON null
                // for those fields instead of an empty string.
                const TModuleParamInfo* p = v.Item ? ParamInfo(v.Module, v.Item->ParamIndex) : nullptr;
                valuesJson.push_back(
                    JsonObject({{"", "value", "", Number(v.Value)},
                                {"", "step", "", v.Item ? Number(v.Item->StepIndex + 1) : "null"},
                                {"", "module", v.Item ? ModuleName(v.Module) : "", v.Item ? "" : "null"},
                                {"", "param", p ? std::string(p->Name) : "", p ? "" : "null"}}));
            }
            tasksJson.push_back(JsonObject({{"", "task", "", Number(task)},
                                            {"", "version", "", Number(file->Version)},
                                            {"", "values", "", JsonArray(valuesJson)}}));
        }
        // When no recipe file exists for this number, nothing has been printed yet in either mode,
        // and the command fails with the expected file pattern.
        if (found == 0)
            throw std::runtime_error(NoFiles("recipe files (TR-<task>-1-" + Number(number) + ".RCP)", dir));
        if (json)
            PrintFields({{"", "recipe", "", Number(number)}, {"", "tasks", "", JsonArray(tasksJson)}}, true);
    });
}

// Follows the same pattern as program convert. Every file is read before OUT is created, and the
// Reserved field and all values are written back unchanged apart from the version.
void RunRecipeConvert(CliContext& ctx, const std::string& dir, int number, const std::string& out) {
    Guarded(ctx, "recipe convert", [&] {
        // Every value of the file is kept, whether or not the program still asks for it.
        std::vector<std::pair<int, TRecipeFileContent>> files;
        for (int task = 1; task <= kProgramTaskFiles; ++task) {
            if (auto content = ReadRecipeFile(RecipeFileBase(Prefix(dir), task, number)))
                files.emplace_back(task, std::move(*content));
        }
        // OUT is created only after at least one recipe file was found.
        if (files.empty())
            throw std::runtime_error(NoFiles("recipe files (TR-<task>-1-" + Number(number) + ".RCP)", dir));
        MakeFolder(out);
        for (const auto& [task, content] : files) {
            const std::string base = RecipeFileBase(Prefix(out), task, number);
            WriteRecipeFile(base, content.Reserved, content.Values);
            std::printf("%s.RCP: version %02d to 03, %zu values\n", base.c_str(), content.Version,
                        content.Values.size());
        }
    });
}

// One options record is shared by all the subcommands registered here. Diff reuses Dir and Out for
// STORED and READ.
struct ProgramOptions {
    std::string Dir;
    std::string Out;
    int Recipe = 1;
    bool Json = false;
};

}  // namespace

void AddProgramCommands(CLI::App& app, CliContext& ctx) {
    // Each callback captures the shared pointer, so the options outlive this function. ctx is
    // captured by reference and must outlive the parsed app.
    auto o = std::make_shared<ProgramOptions>();

    auto* program = app.add_subcommand("program",
                                       "Show, convert and compare stored programs' task files; write, read "
                                       "and verify them on the controller");
    // Exactly one of the subcommands must be given; "program" on its own is a parse error.
    program->require_subcommand(1);
    program->footer(
        "A program folder holds one file per task, TR-<task>-1.PRG (tasks 1 to 16), in any of the three\n"
        "file versions; version 02 files keep their comments in TR-<task>-1.PCM beside them.");
    auto* show = program->add_subcommand("show", "Print every task: header, jump labels and steps");
    show->add_option("DIR", o->Dir, "The program folder")->required();
    show->add_flag("--json", o->Json,
                   "One JSON object: per task its header values, labels and steps (id, line, recipe_mask, "
                   "option_mask, count, all 32 params, comment)");
    // The callback runs only after parsing has filled the options.
    show->callback([&ctx, o] { RunProgramShow(ctx, o->Dir, o->Json); });
    auto* convert =
        program->add_subcommand("convert", "Write every task file of DIR in the current version into OUT");
    convert->add_option("DIR", o->Dir, "The program folder")->required();
    convert->add_option("OUT", o->Out, "The folder to write (created when missing)")->required();
    convert->callback([&ctx, o] { RunProgramConvert(ctx, o->Dir, o->Out); });
    auto* diff = program->add_subcommand(
        "diff", "Compare a program READ from a controller with the STORED one: one line per difference");
    diff->add_option("STORED", o->Dir, "The stored program's folder")->required();
    diff->add_option("READ", o->Out, "The folder of the program read back")->required();
    // The exit status comes from RunProgramDiff setting ExitCode, or from Guarded when a folder
    // cannot be read.
    diff->footer("Exit status 0 when they are the same, 1 when they differ or a file cannot be read.");
    diff->callback([&ctx, o] { RunProgramDiff(ctx, o->Dir, o->Out); });

    auto* recipe = app.add_subcommand(
        "recipe", "Show and convert a stored recipe's files; write and read it on the controller");
    recipe->require_subcommand(1);
    recipe->footer(
        "A recipe is stored per task as TR-<task>-1-<recipe>.RCP beside the program's task files, which\n"
        "say which step parameter each value belongs to.");
    auto* rshow =
        recipe->add_subcommand("show", "Print every task's recipe values with the parameters they set");
    rshow->add_option("DIR", o->Dir, "The program folder")->required();
    // CLI::Range rejects a number outside 1 to 1000000 before the callback runs.
    rshow->add_option("NUMBER", o->Recipe, "The recipe number (from 1)")
        ->required()
        ->check(CLI::Range(1, 1000000));
    rshow->add_flag("--json", o->Json,
                    "One JSON object: per task its values with step, module and parameter");
    rshow->callback([&ctx, o] { RunRecipeShow(ctx, o->Dir, o->Recipe, o->Json); });
    auto* rconvert =
        recipe->add_subcommand("convert", "Write the recipe's files in the current version into OUT");
    rconvert->add_option("DIR", o->Dir, "The program folder")->required();
    rconvert->add_option("NUMBER", o->Recipe, "The recipe number (from 1)")
        ->required()
        ->check(CLI::Range(1, 1000000));
    rconvert->add_option("OUT", o->Out, "The folder to write (created when missing)")->required();
    rconvert->callback([&ctx, o] { RunRecipeConvert(ctx, o->Dir, o->Recipe, o->Out); });

    // The write, read and verify subcommands join the same two groups, after those registered
    // above.
    AddProgramTransferCommands(*program, *recipe, ctx);
}

}  // namespace ryvorn::cli
