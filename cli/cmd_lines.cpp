// SPDX-License-Identifier: MIT
// The "lines" subcommand: the program lines of one task of the controller, read, written,
// verified, loaded from and saved to the controller's flash, or cleared. Each transfer runs
// as a job of the worker thread, as the application runs it.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/job_run.h"
#include "cli/module_report.h"
#include "cli/program_line_check.h"
#include "cli/signalled_session.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/program_module.h"
#include "device/modules/transfer_text.h"
#include "device/sbc_device.h"

namespace ryvorn::cli {

namespace {

// One instance is shared by all six "lines" subcommands, and only one runs per invocation. Second
// is the flash slot for "load" and "save", and also the value of "write --save". SaveGiven exists
// because slot 0, the default, is a valid value and cannot mark whether --save was given.
struct LinesOptions {
    int Program = 0;
    int Second = 0;
    std::string File;
    bool Keep = false;
    bool SaveGiven = false;
    bool AllowEmpty = false;
};

// Program lines are read with or without the option mask by the interpreter's version:
// ask for it before a job reads or compares lines.
bool AskInterpreter(CliContext& ctx, const std::string& command, TOxSbcDevice& device) {
    return RunOperation(ctx, command, device.Interpreter(), &TOxSbcInterpreterModule::Info);
}

// The file's lines, checked against the module table before the link is opened: an
// unreadable file fails (1), a line the controller would store wrong is refused (2).
bool ReadLinesFile(CliContext& ctx, const std::string& command, const std::string& path,
                   std::vector<TProgramStep>& lines) {
    std::string text;
    if (!ReadInputFile(ctx, command, path, text, true)) return false;
    std::string error;
    // The lines are parsed and checked before any link is opened. A line the module table rejects
    // ends the command with code 2.
    if (!ParseCheckedProgramLines(text, lines, error)) {
        ctx.Fail(command + ": " + InputName(path) + ": " + error, 2);
        return false;
    }
    return true;
}

void PrintLines(const TSbcProgram& program) {
    // Each line is printed in the text form that ParseCheckedProgramLines reads, so a read can be
    // written back.
    for (const TProgramStep& line : program.Lines) std::printf("%s\n", ProgramLineText(line).c_str());
}

// A job on a session of its own; false when the link or the job failed.
bool RunLinesJob(CliContext& ctx, const std::string& command, const std::function<bool(TOxSbcDevice&)>& start,
                 const std::function<void(TOxSbcDevice&)>& after = nullptr) {
    // Each call opens its own session, so the commands do not share state across jobs.
    SignalledSession run;
    if (!run.Open(ctx)) return false;
    // The device's encryption is set from the context before the job starts, so every transfer of
    // the job uses it.
    run.Session().Device().SetEncrypt(ctx.Scrambler());
    if (!RunJob(ctx, run, command, start)) return false;
    // The session is stopped before the after callback runs, so that callback sees the module
    // state of the finished job.
    run.Session().Stop();
    if (after) after(run.Session().Device());
    return true;
}

void RunRead(CliContext& ctx, const LinesOptions& o, bool load) {
    const std::string command = load ? "lines load" : "lines read";
    const auto program = static_cast<uint8_t>(o.Program);
    RunLinesJob(
        ctx, command,
        [&](TOxSbcDevice& d) {
            if (!AskInterpreter(ctx, command, d)) return false;
            // A load passes the flash slot, while a read uses the program number alone. Both are
            // printed by the same after callback.
            return load ? d.StartProgramLoad(program, static_cast<uint8_t>(o.Second))
                        : d.StartProgramRead(program);
        },
        [](TOxSbcDevice& d) { PrintLines(d.Program().Snapshot()); });
}

void RunWrite(CliContext& ctx, const LinesOptions& o) {
    std::vector<TProgramStep> lines;
    if (!ReadLinesFile(ctx, "lines write", o.File, lines)) return;
    // An empty file would clear the program and report success: a slip of the shell (a
    // redirection that truncated the file) must not wipe a controller's program.
    if (lines.empty() && !o.AllowEmpty) {
        return ctx.Fail(
            "lines write: " + InputName(o.File) +
                " holds no program lines; nothing was written (--allow-empty writes an empty program)",
            2);
    }
    const auto program = static_cast<uint8_t>(o.Program);
    // The count is taken before the lines are moved into the module.
    const size_t count = lines.size();
    const bool written = RunLinesJob(ctx, "lines write", [&](TOxSbcDevice& d) {
        d.Program().SetProgram({program, static_cast<uint8_t>(o.Second), std::move(lines)});
        // --save writes with WriteSave into the given slot. Otherwise the program is cleared first
        // unless --keep was given. The parser refuses --keep together with --save.
        return o.SaveGiven ? d.StartProgramWriteSave(program, static_cast<uint8_t>(o.Second))
                           : d.StartProgramWrite(program, !o.Keep);
    });
    if (!written) return;
    // The temporary string lives until the end of the full expression, so its c_str() is valid for
    // printf.
    std::printf("Written: %zu lines to program %d%s\n", count, o.Program,
                o.SaveGiven ? (", saved to flash slot " + std::to_string(o.Second)).c_str() : "");
}

void RunVerify(CliContext& ctx, const LinesOptions& o) {
    std::vector<TProgramStep> lines;
    if (!ReadLinesFile(ctx, "lines verify", o.File, lines)) return;
    const auto program = static_cast<uint8_t>(o.Program);
    // The result is filled only by the after callback, which runs only when the job succeeded.
    TVerifyResult result;
    const bool verified = RunLinesJob(
        ctx, "lines verify",
        [&](TOxSbcDevice& d) {
            if (!AskInterpreter(ctx, "lines verify", d)) return false;
            // Slot 0 is passed because a verify compares working memory, not a flash slot.
            d.Program().SetProgram({program, 0, std::move(lines)});
            return d.StartProgramVerify(program);
        },
        [&](TOxSbcDevice& d) { result = d.Program().VerifyResult(); });
    if (!verified) return;
    // A difference is reported through ctx.Fail with its default exit code, along with the number
    // of lines compared.
    if (!result.Equal) {
        ctx.Fail("lines verify: program " + std::to_string(o.Program) + " in the controller differs (" +
                 std::to_string(result.Count) + " lines compared)");
        return;
    }
    std::printf("Equal: %u lines\n", result.Count);
}

// Save and clear are single requests: they run on the link without the worker.
void RunSingle(CliContext& ctx, const LinesOptions& o, bool save) {
    // "save" and "clear" build a device directly on the context's link and return when there is
    // none.
    TLink* link = ctx.Link();
    if (!link) return;
    TOxSbcDevice device(link->Address(), link->Prot());
    TOxSbcProgramModule& program = device.Program();
    // Both numbers are set before either operation. For "clear", Second is still at its default of
    // 0.
    program.SetNumbers(static_cast<uint8_t>(o.Program), static_cast<uint8_t>(o.Second));
    if (save) {
        if (!RunOperation(ctx, "lines save", program, &TOxSbcProgramModule::Save)) return;
        std::printf("Saved: program %d to flash slot %d\n", o.Program, o.Second);
    } else {
        if (!RunOperation(ctx, "lines clear", program, &TOxSbcProgramModule::Clear)) return;
        std::printf("Cleared: program %d\n", o.Program);
    }
}

// Returns the subcommand so that the caller can add more options or a callback to it.
CLI::App* AddProgramNumber(CLI::App* command, LinesOptions& o) {
    command->add_option("program", o.Program, "The task's program number (0: the first task)")
        ->required()
        ->check(CLI::Range(0, 255));
    return command;
}

void AddSecond(CLI::App* command, LinesOptions& o) {
    // The slot is a required positional value, checked to 0..255 like the program number.
    command->add_option("second", o.Second, "The flash slot")->required()->check(CLI::Range(0, 255));
}

}  // namespace

void AddLinesCommand(CLI::App& app, CliContext& ctx) {
    auto o = std::make_shared<LinesOptions>();
    auto* lines =
        app.add_subcommand("lines", "Read, write, verify, load, save or clear a task's program lines");
    // Exactly one subcommand must follow "lines".
    lines->require_subcommand(1);
    lines->footer(
        "A program line is one text line: INSTRUCTION STEP A B P0 P1 ..., the instruction a\n"
        "module number (0..78), the step its place from 0, A the recipe mask and B the option\n"
        "mask (0x%08X), then the parameters in decimal. \"lines read\" prints that form and\n"
        "\"lines write\" and \"lines verify\" take it (blank lines and lines starting with # are\n"
        "left out; FILE - reads standard input).\n"
        "Example: ryvorn-cli --udp 192.168.0.100 lines read 0 > task0.txt");

    auto* read = AddProgramNumber(lines->add_subcommand("read", "Print the program's lines"), *o);
    read->callback([&ctx, o] { RunRead(ctx, *o, false); });

    auto* write = AddProgramNumber(lines->add_subcommand("write", "Write lines as the program"), *o);
    write->add_option("file", o->File, "The lines (- for standard input)")->required();
    write->add_flag("--keep", o->Keep, "Do not clear the program first (lines replace those of their step)");
    // "--keep" is added before this line, so get_option finds it for the exclusion.
    write->add_option("--save", o->Second, "Then save it to this flash slot (clears first)")
        ->check(CLI::Range(0, 255))
        ->excludes(write->get_option("--keep"));
    write->add_flag("--allow-empty", o->AllowEmpty, "Write a file without lines (clears the program)");
    write->callback([&ctx, o, write] {
        // count() tells whether --save appeared on the command line. This is known only once
        // parsing is done, so it is set in the callback.
        o->SaveGiven = write->count("--save") > 0;
        RunWrite(ctx, *o);
    });

    auto* verify = AddProgramNumber(lines->add_subcommand("verify", "Compare the program with lines"), *o);
    verify->add_option("file", o->File, "The lines (- for standard input)")->required();
    verify->callback([&ctx, o] { RunVerify(ctx, *o); });

    auto* load =
        AddProgramNumber(lines->add_subcommand(
                             "load", "Load the program from a flash slot into working memory, then print it"),
                         *o);
    AddSecond(load, *o);
    load->callback([&ctx, o] { RunRead(ctx, *o, true); });

    auto* save = AddProgramNumber(lines->add_subcommand("save", "Save the program to a flash slot"), *o);
    AddSecond(save, *o);
    save->callback([&ctx, o] { RunSingle(ctx, *o, true); });

    auto* clear = AddProgramNumber(lines->add_subcommand("clear", "Clear the program in working memory"), *o);
    clear->callback([&ctx, o] { RunSingle(ctx, *o, false); });
}

}  // namespace ryvorn::cli
