// SPDX-License-Identifier: MIT
// The "layout" and "ticket" subcommands: the controller's printer layouts, read and written
// as jobs of the worker thread, the layout the printer uses, and the printer's output.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/job_run.h"
#include "cli/module_report.h"
#include "cli/signalled_session.h"
#include "device/modules/printer_module.h"
#include "device/modules/transfer_text.h"
#include "device/sbc_device.h"

namespace ryvorn::cli {

namespace {

// One instance is shared by "read", "write" and "select", and only one of them runs per
// invocation. Layout counts from 1, and CLI11 checks it to 1..255.
struct LayoutOptions {
    int Layout = 1;
    std::string File;
    bool Save = false;
    bool Load = false;
    bool AllowEmpty = false;
};

// The printer must be there, and the layout one of its layouts.
bool AskPrinter(CliContext& ctx, const std::string& command, TOxSbcPrinterModule& printer, int layout) {
    // Info must succeed before Counts[0] is read as the number of layouts.
    if (!RunOperation(ctx, command, printer, &TOxSbcPrinterModule::Info)) return false;
    const uint32_t layouts = printer.Snapshot().Counts[0];
    // Only the upper bound is checked here, because the option check already rules out values
    // below 1. For example, with 4 layouts, --layout 5 is refused with "has 4 layouts (1..4)". A
    // count of 0 refuses every layout.
    if (layout > static_cast<int>(layouts)) {
        ctx.Fail(command + ": the controller has " + std::to_string(layouts) + " layouts (1.." +
                     std::to_string(layouts) + ")",
                 2);
        return false;
    }
    // The cast fits because the option is limited to 1..255.
    printer.SetSelectedLayout(static_cast<uint8_t>(layout));
    return true;
}

void RunLayoutRead(CliContext& ctx, const LayoutOptions& o) {
    SignalledSession run;
    if (!run.Open(ctx)) return;
    // The layout is selected inside the job before the read or load starts, so the transfer
    // concerns that layout.
    if (!RunJob(ctx, run, "layout read", [&](TOxSbcDevice& d) {
            return AskPrinter(ctx, "layout read", d.Printer(), o.Layout) &&
                   (o.Load ? d.StartPrinterLoad() : d.StartPrinterRead());
        })) {
        return;
    }
    // The session is stopped before the snapshot is taken, so the printed text is what the
    // finished job left.
    run.Session().Stop();
    // Exactly the layout, so that "layout write" of the output writes the same bytes.
    std::fputs(EscapedText(run.Session().Device().Printer().Snapshot().LayoutText).c_str(), stdout);
}

void RunLayoutWrite(CliContext& ctx, const LayoutOptions& o) {
    std::string file;
    std::string text;
    std::string error;
    // The file holds escaped text. It is decoded to raw bytes before the empty check, so a file
    // holding only "\x00" is not empty.
    if (!ReadInputFile(ctx, "layout write", o.File, file, true)) return;
    if (!ParseEscapedText(file, text, error))
        return ctx.Fail("layout write: " + InputName(o.File) + ": " + error, 2);
    // An empty layout leaves the printer nothing to print: only when asked for.
    if (text.empty() && !o.AllowEmpty) {
        return ctx.Fail(
            "layout write: " + InputName(o.File) + " is empty; nothing was written (--allow-empty writes it)",
            2);
    }
    SignalledSession run;
    if (!run.Open(ctx)) return;
    if (!RunJob(ctx, run, "layout write", [&](TOxSbcDevice& d) {
            // An out-of-range layout fails the job before any text is handed to the printer
            // module.
            if (!AskPrinter(ctx, "layout write", d.Printer(), o.Layout)) return false;
            d.Printer().SetLayoutText(text);
            return o.Save ? d.StartPrinterWriteSave() : d.StartPrinterWrite();
        })) {
        return;
    }
    // The count is of decoded bytes: "\x1B" in the file counts as one character.
    std::printf("Written: layout %d, %zu characters%s\n", o.Layout, text.size(), o.Save ? ", saved" : "");
}

void RunLayoutSelect(CliContext& ctx, const LayoutOptions& o) {
    // "select" is a single request on the link, with no session or worker job. It returns when the
    // context has no link.
    TLink* link = ctx.Link();
    if (!link) return;
    TOxSbcDevice device(link->Address(), link->Prot());
    TOxSbcPrinterModule& printer = device.Printer();
    if (!AskPrinter(ctx, "layout select", printer, o.Layout)) return;
    // The Select operation uses the layout that AskPrinter just set on the module.
    if (!RunOperation(ctx, "layout select", printer, &TOxSbcPrinterModule::Select)) return;
    std::printf("Selected: layout %d\n", o.Layout);
}

// The printout as the ticket view shows it: bytes below 13 are left out, 13 and 14 end a line.
std::string TicketText(const std::string& output) {
    // For example, "AB\r\x0EC\x01" becomes "AB\n\nC": 13 and 14 each give a line break, and 1 is
    // dropped.
    std::string text;
    for (const char c : output) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 13 || b == 14) {
            text += '\n';
        } else if (b > 14) {
            text += c;
        }
    }
    return text;
}

void RunTicket(CliContext& ctx) {
    TLink* link = ctx.Link();
    if (!link) return;
    TOxSbcDevice device(link->Address(), link->Prot());
    TOxSbcPrinterModule& printer = device.Printer();
    // The Query operation fills QueryText, which is then converted and printed as is, without an
    // added newline.
    if (!RunOperation(ctx, "ticket", printer, &TOxSbcPrinterModule::Query)) return;
    std::fputs(TicketText(printer.Snapshot().QueryText).c_str(), stdout);
}

void AddLayoutNumber(CLI::App* command, LayoutOptions& o) {
    // The default of 1 applies when --layout is not given.
    command->add_option("--layout", o.Layout, "The layout (from 1; default 1)")->check(CLI::Range(1, 255));
}

}  // namespace

void AddLayoutCommands(CLI::App& app, CliContext& ctx) {
    auto o = std::make_shared<LayoutOptions>();
    auto* layout = app.add_subcommand("layout", "Read, write or select the printer's layouts");
    // Exactly one of "read", "write" or "select" must follow "layout".
    layout->require_subcommand(1);
    layout->footer(
        "A layout is text: its rows end with a line break (CR in the controller), \"\\\\\" is a\n"
        "backslash and \\xNN any other byte (ESC is \\x1B). \"layout read\" prints exactly that form\n"
        "and \"layout write\" takes it.\n"
        "Example: ryvorn-cli --udp 192.168.0.100 layout read --layout 2 > layout2.txt");
    auto* read = layout->add_subcommand("read", "Print a layout");
    AddLayoutNumber(read, *o);
    read->add_flag("--load", o->Load, "Make the controller load the layout from its storage first");
    read->callback([&ctx, o] { RunLayoutRead(ctx, *o); });
    auto* write = layout->add_subcommand("write", "Write a layout");
    AddLayoutNumber(write, *o);
    write->add_option("file", o->File, "The layout (- for standard input)")->required();
    write->add_flag("--save", o->Save, "Then make the controller store it");
    write->add_flag("--allow-empty", o->AllowEmpty, "Write an empty layout");
    write->callback([&ctx, o] { RunLayoutWrite(ctx, *o); });
    auto* select = layout->add_subcommand("select", "Make the printer use a layout");
    // "select" takes the layout as a required positional value, written to the same Layout field.
    select->add_option("layout", o->Layout, "The layout (from 1)")->required()->check(CLI::Range(1, 255));
    select->callback([&ctx, o] { RunLayoutSelect(ctx, *o); });

    auto* ticket =
        app.add_subcommand("ticket", "Print what the controller's printer output since the last time");
    // "ticket" has no options and uses only the context's link.
    ticket->callback([&ctx] { RunTicket(ctx); });
}

}  // namespace ryvorn::cli
