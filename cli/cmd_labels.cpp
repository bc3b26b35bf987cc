// SPDX-License-Identifier: MIT
// The "labels" and "links" subcommands: the controller's label texts and its label link
// tables, read and written as jobs of the worker thread. A write first reads what the
// controller holds, so that labels or tables the file does not name keep their values.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <sstream>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/job_run.h"
#include "cli/module_report.h"
#include "cli/signalled_session.h"
#include "device/modules/label_module.h"
#include "device/modules/link_module.h"
#include "device/sbc_device.h"

namespace ryvorn::cli {

namespace {

// Options of one subcommand group, filled by CLI11 as it parses. "read" uses only Load. "write"
// uses File, Save and AllowEmpty. AddLabelsCommands makes one instance for "labels" and another
// for "links", so flags given to one group never reach the other.
struct TableOptions {
    std::string File;
    bool Save = false;
    bool Load = false;
    bool AllowEmpty = false;
};

// Whether the file has a line to apply (not only blank lines and comments).
bool HasRows(const std::string& file) {
    // The row test ignores spaces, tabs and carriage returns before the first character. For
    // example, "   # note" and "\r" give no row, while "  3 Pump" does. Only presence is checked:
    // a malformed line still counts and is refused later by the parser.
    std::istringstream in(file);
    for (std::string row; std::getline(in, row);) {
        const size_t first = row.find_first_not_of(" \t\r");
        if (first != std::string::npos && row[first] != '#') return true;
    }
    return false;
}

// The file of a write: read, and refused when it names nothing unless --allow-empty, so
// that a truncated file is not taken for a successful write.
bool ReadTableFile(CliContext& ctx, const std::string& command, const TableOptions& o, std::string& file) {
    // A file that cannot be read stops here, before any session is opened. ReadInputFile is
    // expected to have reported that failure already.
    if (!ReadInputFile(ctx, command, o.File, file, true)) return false;
    if (HasRows(file) || o.AllowEmpty) return true;
    // Exit code 2 marks an error in the user's input rather than a link failure.
    ctx.Fail(
        command + ": " + InputName(o.File) + " holds no lines; nothing was written (--allow-empty goes on)",
        2);
    return false;
}

// A line of a labels file, "NUMBER TEXT" (labels from 1); the text may be empty.
bool ParseLabelLine(const std::string& row, size_t count, size_t& index, std::string& text,
                    std::string& error) {
    std::istringstream in(row);
    long number = 0;
    // The extraction fails on a line that does not start with a number, and the range check keeps
    // the index inside the label vector. With count 16, "17 Door" is refused. With count 0, every
    // line is refused and the message reads "1..0".
    if (!(in >> number) || number < 1 || static_cast<size_t>(number) > count) {
        error = "the label number must be 1.." + std::to_string(count);
        return false;
    }
    // Lines number labels from 1 but the vector counts from 0, so "1 Pump" sets labels[0].
    index = static_cast<size_t>(number - 1);
    // getline takes everything after the number, including its separator.
    std::getline(in, text);
    // Only one leading space is removed. "3  Two" keeps " Two", a tab separator stays in the text,
    // and "3" alone gives an empty text, which clears label 3.
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return true;
}

// Applies every "NUMBER TEXT" line of the file to the labels; false with the line named.
bool ApplyLabels(const std::string& file, uint16_t length, std::vector<std::string>& labels,
                 std::string& error) {
    std::istringstream in(file);
    size_t line = 0;
    for (std::string row; std::getline(in, row);) {
        ++line;
        // Stripping the carriage return of a CRLF file stops it from becoming the last character
        // of a label and counting against the length.
        if (!row.empty() && row.back() == '\r') row.pop_back();
        // This is the same skip rule as HasRows, applied after the carriage return is gone.
        if (row.find_first_not_of(" \t") == std::string::npos || row[row.find_first_not_of(" \t")] == '#')
            continue;
        size_t index = 0;
        std::string text;
        if (!ParseLabelLine(row, labels.size(), index, text, error)) {
            error = "line " + std::to_string(line) + ": " + error;
            return false;
        }
        // The length is counted in bytes. With a length of 20, a 21-byte text is refused, and the
        // whole file fails before anything is sent.
        if (text.size() > length) {
            error = "line " + std::to_string(line) + ": more than " + std::to_string(length) + " characters";
            return false;
        }
        // When a file names the same label twice, its later line wins.
        labels[index] = text;
    }
    return true;
}

// Runs the label module's Info operation, reporting a failure under the command's name. Each label
// job calls it before starting its transfer.
bool AskLabelInfo(CliContext& ctx, const std::string& command, TOxSbcDevice& d) {
    return RunOperation(ctx, command, d.Label(), &TOxSbcLabelModule::Info);
}

void RunLabelsRead(CliContext& ctx, const TableOptions& o) {
    SignalledSession run;
    if (!run.Open(ctx)) return;
    // The && means that a failed Info starts no transfer. --load asks the controller to load its
    // stored copy instead of a plain read.
    if (!RunJob(ctx, run, "labels read", [&](TOxSbcDevice& d) {
            return AskLabelInfo(ctx, "labels read", d) && (o.Load ? d.StartLabelLoad() : d.StartLabelRead());
        })) {
        return;
    }
    // The session is stopped before the snapshot is taken, so that the printed labels are the
    // state the finished job left.
    run.Session().Stop();
    const TLabelData data = run.Session().Device().Label().Snapshot();
    // Each label is printed as "NUMBER TEXT", numbered from 1, which is the form ParseLabelLine
    // reads. The output of "labels read" can therefore be given back to "labels write".
    for (size_t i = 0; i < data.Labels.size(); ++i) std::printf("%zu %s\n", i + 1, data.Labels[i].c_str());
}

void RunLabelsWrite(CliContext& ctx, const TableOptions& o) {
    std::string file;
    std::string error;
    // The file is read and checked before the link is opened, so a bad or empty file never reaches
    // the controller.
    if (!ReadTableFile(ctx, "labels write", o, file)) return;
    SignalledSession run;
    if (!run.Open(ctx)) return;
    // The first job reads the labels the controller holds. They are the base onto which the file's
    // lines are applied.
    if (!RunJob(ctx, run, "labels write", [&](TOxSbcDevice& d) {
            return AskLabelInfo(ctx, "labels write", d) && d.StartLabelRead();
        })) {
        return;
    }
    TOxSbcLabelModule& label = run.Session().Device().Label();
    TLabelData data = label.Snapshot();
    // The vector is sized to LabelCount, padding with empty texts or cutting extras. For example,
    // with LabelCount 32 and 30 labels read, two empty labels are added. This size is also the
    // upper bound ApplyLabels enforces.
    data.Labels.resize(data.LabelCount);
    // A parse error returns here, between the two jobs, so nothing is written to the controller.
    if (!ApplyLabels(file, data.LabelLength, data.Labels, error))
        return ctx.Fail("labels write: " + error, 2);
    // The second job runs on the same session and sends every label. Those the file did not name
    // carry the values read by the first job.
    if (!RunJob(ctx, run, "labels write", [&](TOxSbcDevice& d) {
            d.Label().SetLabels(data.Labels);
            return o.Save ? d.StartLabelWriteSave() : d.StartLabelWrite();
        })) {
        return;
    }
    // The count is all labels sent, not the number of lines in the file.
    std::printf("Written: %zu labels%s\n", data.Labels.size(), o.Save ? ", saved" : "");
}

// Types 1 and 2 hold a table per link; types 0 and 3 are single tables.
int IndexesOf(const TLinkData& d, uint8_t type) { return (type == 1 || type == 2) ? d.LinkCount : 1; }

// The tables as the link job walks them: a line "TYPE INDEX: E0 E1 ..." per index.
std::vector<std::string> LinkRows(const TLinkData& d) {
    // Types are walked from 0 to TypeCount-1, and within each type the indexes from 0. This gives
    // rows such as "1 2: 5 0 7" that ApplyLinks reads back.
    std::vector<std::string> rows;
    for (uint8_t type = 0; type < TLinkData::TypeCount; ++type) {
        const uint16_t entries = d.EntriesOf(type);
        const int indexes = IndexesOf(d, type);
        // A type with zero entries produces no rows at all, whatever its index count.
        for (int index = 0; index < indexes && entries > 0; ++index) {
            std::string row = std::to_string(type) + " " + std::to_string(index) + ":";
            for (uint16_t e = 0; e < entries; ++e) {
                // Position maps type, index and entry to a flat offset in that type's table. An
                // offset past the end of a table is printed as 0 rather than read.
                const size_t at = TLinkData::Position(type, static_cast<uint8_t>(index), e);
                const auto& table = d.Tables[type];
                row += " " + std::to_string(at < table.size() ? table[at] : 0);
            }
            rows.push_back(row);
        }
    }
    return rows;
}

// Applies each "TYPE INDEX: E0 E1 ..." row to the tables. A row overwrites entries from 0 up to
// the number of values it gives and keeps the rest. For example, "1 0: 4 5" on a type with 8
// entries changes only entries 0 and 1. It returns false with the line number on the first bad
// row.
bool ApplyLinks(const std::string& file, TLinkData& d, std::string& error) {
    std::istringstream in(file);
    size_t line = 0;
    for (std::string row; std::getline(in, row);) {
        ++line;
        const size_t first = row.find_first_not_of(" \t\r");
        if (first == std::string::npos || row[first] == '#') continue;
        const std::string where = "line " + std::to_string(line) + ": ";
        std::istringstream words(row);
        int type = -1, index = -1;
        char colon = 0;
        // ">> char" skips whitespace, so "1 0 :" is accepted as well as "1 0:". The type must lie
        // in 0..TypeCount-1.
        if (!(words >> type >> index >> colon) || colon != ':' || type < 0 ||
            type >= int{TLinkData::TypeCount}) {
            error = where + "expected TYPE INDEX: ENTRIES";
            return false;
        }
        // The allowed index range depends on the type: types 1 and 2 allow 0..LinkCount-1, and the
        // others only 0. With a LinkCount of 0, every index of types 1 and 2 is refused.
        const int indexes = IndexesOf(d, static_cast<uint8_t>(type));
        if (index < 0 || index >= indexes) {
            error = where + "index " + std::to_string(index) + " is not 0.." + std::to_string(indexes - 1);
            return false;
        }
        const uint16_t entries = d.EntriesOf(static_cast<uint8_t>(type));
        uint16_t e = 0;
        // Values are read until the extraction fails, and e counts them. A row with no values
        // after the colon changes nothing.
        for (long value = 0; words >> value; ++e) {
            // The count is checked before storing. A type with 0 entries refuses any value, and
            // values must fit the 16-bit table cells.
            if (e >= entries || value < 0 || value > 0xFFFF) {
                error = where + (e >= entries ? "more than " + std::to_string(entries) + " entries"
                                              : "an entry is not 0..65535");
                return false;
            }
            auto& table = d.Tables[static_cast<size_t>(type)];
            const size_t at = TLinkData::Position(static_cast<uint8_t>(type), static_cast<uint8_t>(index), e);
            // The table grows to reach the offset, and the new cells are 0.
            if (at >= table.size()) table.resize(at + 1);
            table[at] = static_cast<uint16_t>(value);
        }
        // Extraction stopping at the end of the row sets eof. Stopping at a word such as "x", or
        // at a number too large for long, does not, so the row is refused. Values already stored
        // from this file stay only in the caller's copy, which is then not written.
        if (!words.eof()) {
            error = where + "an entry is not a number";
            return false;
        }
    }
    return true;
}

// Runs the link module's Info operation before a link transfer is started in the same job.
bool AskLinkInfo(CliContext& ctx, const std::string& command, TOxSbcDevice& d) {
    return RunOperation(ctx, command, d.Link(), &TOxSbcLinkModule::Info);
}

void RunLinksRead(CliContext& ctx, const TableOptions& o) {
    SignalledSession run;
    if (!run.Open(ctx)) return;
    // A failed Info starts no transfer. --load makes the controller load its stored tables first.
    if (!RunJob(ctx, run, "links read", [&](TOxSbcDevice& d) {
            return AskLinkInfo(ctx, "links read", d) && (o.Load ? d.StartLinkLoad() : d.StartLinkRead());
        })) {
        return;
    }
    // The session is stopped before the snapshot is formatted, so the rows reflect the finished
    // job.
    run.Session().Stop();
    for (const std::string& row : LinkRows(run.Session().Device().Link().Snapshot()))
        std::printf("%s\n", row.c_str());
}

void RunLinksWrite(CliContext& ctx, const TableOptions& o) {
    std::string file;
    std::string error;
    if (!ReadTableFile(ctx, "links write", o, file)) return;
    SignalledSession run;
    if (!run.Open(ctx)) return;
    // The first job reads the tables the controller holds. They are the base for the file's rows.
    if (!RunJob(ctx, run, "links write",
                [&](TOxSbcDevice& d) { return AskLinkInfo(ctx, "links write", d) && d.StartLinkRead(); })) {
        return;
    }
    TLinkData data = run.Session().Device().Link().Snapshot();
    // A parse error ends the command before the second job, so nothing is written.
    if (!ApplyLinks(file, data, error)) return ctx.Fail("links write: " + error, 2);
    if (!RunJob(ctx, run, "links write", [&](TOxSbcDevice& d) {
            // Every table is sent, including those the file left untouched, which still hold the
            // values just read.
            d.Link().SetTables(data.Tables);
            return o.Save ? d.StartLinkWriteSave() : d.StartLinkWrite();
        })) {
        return;
    }
    std::printf("Written: the link tables%s\n", o.Save ? ", saved" : "");
}

// Adds "read" and "write" under a group and binds them to the shared options. The callbacks copy
// the shared_ptr, so the options live as long as the parser. ctx is captured by reference and must
// outlive the parse.
void AddTableCommands(CLI::App* parent, CliContext& ctx, const std::shared_ptr<TableOptions>& o,
                      void (*read)(CliContext&, const TableOptions&),
                      void (*write)(CliContext&, const TableOptions&)) {
    // Exactly one of "read" or "write" must follow the group name.
    parent->require_subcommand(1);
    auto* r = parent->add_subcommand("read", "Print what the controller holds");
    r->add_flag("--load", o->Load, "Make the controller load its stored copy first");
    // The callback runs after parsing, when the options already hold the given values.
    r->callback([&ctx, o, read] { read(ctx, *o); });
    auto* w = parent->add_subcommand("write", "Write the file's lines; what it does not name stays");
    w->add_option("file", o->File, "The lines (- for standard input)")->required();
    w->add_flag("--save", o->Save, "Then make the controller store them");
    w->add_flag("--allow-empty", o->AllowEmpty, "Go on with a file that names nothing");
    w->callback([&ctx, o, write] { write(ctx, *o); });
}

}  // namespace

void AddLabelsCommands(CLI::App& app, CliContext& ctx) {
    // This TableOptions belongs to "labels" alone. "links" gets its own instance below.
    auto o = std::make_shared<TableOptions>();
    auto* labels = app.add_subcommand("labels", "Read or write the controller's label texts");
    labels->footer(
        "One label a line: NUMBER TEXT, labels numbered from 1. \"labels write\" changes the\n"
        "labels its file names and keeps the others.\n"
        "Example: ryvorn-cli --udp 192.168.0.100 labels read > labels.txt");
    AddTableCommands(labels, ctx, o, RunLabelsRead, RunLabelsWrite);

    auto linkOptions = std::make_shared<TableOptions>();
    auto* links = app.add_subcommand("links", "Read or write the controller's label link tables");
    links->footer(
        "One table index a line: TYPE INDEX: ENTRIES (type 0 the links, types 1 and 2 a table per\n"
        "link, type 3 one table). \"links write\" changes the rows its file names and keeps the others.\n"
        "Example: ryvorn-cli --udp 192.168.0.100 links read > links.txt");
    AddTableCommands(links, ctx, linkOptions, RunLinksRead, RunLinksWrite);
}

}  // namespace ryvorn::cli
