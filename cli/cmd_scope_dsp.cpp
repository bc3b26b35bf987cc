// SPDX-License-Identifier: MIT
// The scope's signal processing on trace files, which needs no controller: "scope spectrum",
// "scope filters" and "scope filter".

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/input_file.h"
#include "device/json_text.h"
#include "views/scope_dsp_filter.h"
#include "views/scope_dsp_filter_table.h"
#include "views/scope_dsp_panel.h"
#include "views/scope_dsp_spectrum.h"
#include "views/scope_trace_file.h"

namespace ryvorn::cli {

namespace {

// The interval a view starts with, which a trace file without its "INTERVAL TIME" record
// leaves in place.
constexpr int32_t kDefaultInterval = 10;
// The filter panel's speed, used for the rate of a file sampled at the controller's
// maximum speed (interval 0), whose samples per second the file does not keep.
constexpr int kDefaultPanelSpeed = 1600;

// The shortest text that reads back as the same number.
std::string NumberText(double value) {
    // Sixty-four characters are more than any double's shortest form needs. to_chars writes no
    // terminating zero, so the string is taken from the buffer's start up to result.ptr.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Fixed notation with exactly `decimals` digits after the point, as the plain-text spectrum lines
// use: 12.5 with 6 decimals gives "12.500000".
std::string FixedText(double value, int decimals) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

// The trace file, whole: a file that stops parsing part-way fails the command.
std::optional<TScopeTrace> LoadTrace(CliContext& ctx, const std::string& command, const std::string& file) {
    // A file that CheckInputFile turns down ends the load here, with no further message from this
    // function.
    if (!CheckInputFile(ctx, command, file)) return std::nullopt;
    TScopeTraceLoad load = LoadScopeTrace(file);
    // A parse error fails the command with the command and file as its prefix, for example "scope
    // spectrum: run.csv: " followed by the loader's error.
    if (!load.Error.empty()) {
        ctx.Fail(command + ": " + file + ": " + load.Error);
        return std::nullopt;
    }
    // Both commands read channel 1 through Channels.front(), so a trace without channels is
    // refused here rather than read out of range later.
    if (load.Trace.Channels.empty()) {
        ctx.Fail(command + ": " + file + " holds no channel");
        return std::nullopt;
    }
    // The trace is usable; what it was read without is said before the results.
    for (const std::string& warning : load.Warnings) ctx.Warn(command + ": " + file + ": " + warning);
    // The load result is not used again, so its trace is moved out rather than copied.
    return std::move(load.Trace);
}

// From, To and Rate stay empty unless given on the command line, so RunSpectrum can fall back to
// the trace's range and interval for each one separately.
struct SpectrumOptions {
    std::string File;
    std::optional<int64_t> From;
    std::optional<int64_t> To;
    std::optional<double> Rate;
    bool Json = false;
};

// Loads the trace, settles the range and rate, computes the bars of channel 1 and prints them all
// in one write, either as JSON or as tab-separated lines.
void RunSpectrum(CliContext& ctx, const SpectrumOptions& o) {
    const auto trace = LoadTrace(ctx, "scope spectrum", o.File);
    if (!trace) return;
    // A missing --from or --to takes that edge from the trace's own range, XLow or XHigh, so
    // either edge can be narrowed alone.
    const int64_t from = o.From.value_or(trace->Range.XLow);
    const int64_t to = o.To.value_or(trace->Range.XHigh);
    // A given --rate wins. Otherwise the rate comes from the file's interval, or kDefaultInterval
    // when the file has none. The help text gives it as 1000 / interval: a 10 ms interval gives
    // 100 samples per second, and interval 0 uses kDefaultPanelSpeed.
    const double rate = o.Rate.value_or(
        SpectrumSampleRate(trace->Interval.value_or(kDefaultInterval), 0, kDefaultPanelSpeed));
    TScopeSpectrum spectrum;
    // Only the first channel is transformed; any other channels in the file are left out of the
    // spectrum.
    const auto& bars = spectrum.Compute(trace->Channels.front().Samples, from, to, rate);
    std::string out;
    if (o.Json) {
        std::vector<std::string> items;
        items.reserve(bars.size());
        for (const TScopeSpectrumBar& bar : bars) {
            // Frequency and amplitude go in as JSON numbers. The mark goes in as JSON text from
            // JsonText, or as null when the bar has none, so every object has all three keys.
            items.push_back(JsonObject({
                {"", "frequency", "", NumberText(bar.Frequency)},
                {"", "amplitude", "", NumberText(bar.Amplitude)},
                {"", "mark", "", bar.Mark().empty() ? "null" : JsonText(bar.Mark())},
            }));
        }
        // The whole array is built before printing and ends with a newline. With no bars, the
        // array has no items.
        out = JsonArray(items) + "\n";
    } else {
        for (const TScopeSpectrumBar& bar : bars) {
            // Each line reads "frequency<TAB>amplitude". For example, 12.5 Hz at amplitude 0.25
            // prints "12.500000\t0.250000". A third, tab-separated column is added only when the
            // bar has a mark.
            out += FixedText(bar.Frequency, 6) + '\t' + FixedText(bar.Amplitude, 6);
            if (!bar.Mark().empty()) out += '\t' + bar.Mark();
            out += '\n';
        }
    }
    // Output is written in one call after every bar is formatted. In text mode with no bars,
    // nothing is printed.
    std::fputs(out.c_str(), stdout);
}

void RunFilters(bool json) {
    const auto& table = ScopeFilterTable();
    std::string out;
    std::vector<std::string> items;
    for (size_t i = 0; i < table.size(); ++i) {
        const TScopeFilterEntry& e = table[i];
        // The index is the entry's position in ScopeFilterTable, the same number FindScopeFilter
        // returns. Each field has its text form and its JSON value.
        const std::vector<OutputField> fields = {
            {"Index", "index", std::to_string(i), std::to_string(i)},
            {"Name", "name", e.Name},
            {"Type", "type", ScopeFilterTypeName(e.Type)},
            {"Speed", "speed", std::to_string(e.Speed), std::to_string(e.Speed)},
            {"Cutoff", "cutoff", NumberText(e.Cutoff), NumberText(e.Cutoff)},
            {"G", "G", NumberText(e.G), NumberText(e.G)},
            {"c0", "c0", NumberText(e.c0), NumberText(e.c0)},
            {"c1", "c1", NumberText(e.c1), NumberText(e.c1)},
        };
        // In JSON mode the fields become one object per entry, and the text line is skipped.
        if (json) {
            items.push_back(JsonObject(fields));
            continue;
        }
        // Text mode has no header line: the fields are joined by tabs in the fixed order index,
        // name, type, speed, cutoff, G, c0, c1, so a column is found by its position.
        for (size_t f = 0; f < fields.size(); ++f) out += (f ? "\t" : "") + fields[f].Text;
        out += '\n';
    }
    if (json) out = JsonArray(items) + "\n";
    std::fputs(out.c_str(), stdout);
}

struct FilterOptions {
    std::string File;
    std::string Type;
    int Speed = 0;
    double Cutoff = 0;
    int Average = 0;
    int Damping = 0;
    bool Clear = false;
    std::string Out;
};

// Lists the cutoffs the table has for this type and speed, joined with ", ", in the order
// ScopeFilterChoices gives them. RunFilter uses the list to name the valid choices when a cutoff
// is not found.
std::string CutoffList(TScopeFilterType type, int speed) {
    std::string list;
    for (int i : ScopeFilterChoices(type, speed)) {
        // The choices are indices into the table and are turned into cutoff values here.
        list += (list.empty() ? "" : ", ") + NumberText(ScopeFilterTable()[static_cast<size_t>(i)].Cutoff);
    }
    return list;
}

void RunFilter(CliContext& ctx, const FilterOptions& o) {
    // Any text other than "static" is taken as dynamic. The option's IsMember check keeps the text
    // to those two words.
    const TScopeFilterType type = o.Type == "static" ? TScopeFilterType::Static : TScopeFilterType::Dynamic;
    // The filter is looked up before the trace is read, so a combination the table lacks fails
    // with code 2 without opening the file.
    const int index = FindScopeFilter(type, o.Speed, o.Cutoff);
    if (index < 0) {
        // For example: "scope filter: no static filter of 7 Hz at 1000 samples per second
        // (cutoffs: ...)", listing what the table has for that type and speed.
        return ctx.Fail("scope filter: no " + o.Type + " filter of " + NumberText(o.Cutoff) + " Hz at " +
                            std::to_string(o.Speed) +
                            " samples per second (cutoffs: " + CutoffList(type, o.Speed) + ")",
                        2);
    }
    auto trace = LoadTrace(ctx, "scope filter", o.File);
    if (!trace) return;
    const TScopeFilterEntry& entry = ScopeFilterTable()[static_cast<size_t>(index)];

    // The new channel is named after the filter entry and coloured by the filter's type.
    TScopeTrace::TChannel output;
    output.Description = entry.Name;
    output.Color = type == TScopeFilterType::Dynamic ? kDynamicFilterColour : kStaticFilterColour;
    // Channel 1's samples are run through the entry together with the --average and --damping
    // settings. Channel 1 itself is left as it was.
    output.Samples = FilterSamples(trace->Channels.front().Samples, {entry, o.Average, o.Damping});
    // The returned index is zero-based. With --clear, the help text says channel 2 is reused and
    // the channels after it are dropped; without it, the channel is added at the end.
    const int channel = PlaceFilteredChannel(trace->Channels, std::move(output), o.Clear);
    // The trace goes to --out only. A failure to write, reported as an exception, fails the
    // command with the exception's message.
    try {
        WriteScopeTrace(o.Out, *trace);
    } catch (const std::exception& e) {
        return ctx.Fail("scope filter: " + std::string(e.what()));
    }
    // The channel index is printed one-based, matching the "channel 1" naming used for the source
    // channel.
    std::printf("Filtered: channel 1 with %s into channel %d of %s (%zu channels)\n", entry.Name.c_str(),
                channel + 1, o.Out.c_str(), trace->Channels.size());
}

void AddSpectrumCommand(CLI::App& scope, CliContext& ctx) {
    // The options live in a shared_ptr held by the callback, so they outlive this function until
    // the parsed command runs. ctx is captured by reference and must outlive the app.
    auto o = std::make_shared<SpectrumOptions>();
    auto* cmd = scope.add_subcommand("spectrum", "The amplitude spectrum of a trace file's channel 1");
    cmd->add_option("FILE", o->File, "The trace file (.csv)")->required();
    cmd->add_option("--from", o->From,
                    "Left edge of the range, in the file's time unit (default: the file's)");
    cmd->add_option("--to", o->To, "Right edge of the range (default: the file's)");
    // PositiveNumber refuses zero and negative rates.
    cmd->add_option("--rate", o->Rate, "Samples per second (default: 1000 / the file's interval)")
        ->check(CLI::PositiveNumber);
    cmd->add_flag("--json", o->Json, "Print a JSON array of the bars");
    cmd->footer(
        "Transforms the largest power of two (4 to 32768) of channel 1's samples from the left edge\n"
        "of the range on, and prints a line per bar: frequency (Hz), amplitude and, for a bar above\n"
        "20 % of the highest, its mark. The rate is 1000 / the file's interval; a file without an\n"
        "interval is taken as sampled every 10 ms, one with interval 0 at 1600 samples per second.\n"
        "Fewer than 4 samples in the range give no bar.\n"
        "JSON: [{\"frequency\", \"amplitude\", \"mark\"}, ...], mark null when there is none.\n"
        "Example: ryvorn-cli scope spectrum run.csv --from 0 --to 10000 --json");
    cmd->callback([&ctx, o] { RunSpectrum(ctx, *o); });
}

void AddFiltersCommand(CLI::App& scope) {
    // This command has no options struct, so the flag's storage is a shared bool that the callback
    // keeps alive.
    auto json = std::make_shared<bool>(false);
    auto* cmd = scope.add_subcommand("filters", "List the low-pass filter table");
    cmd->add_flag("--json", *json, "Print a JSON array of the entries");
    cmd->footer(
        "A line per entry: index, name, type, speed, cutoff (Hz), G, c0 and c1 of\n"
        "y[n] = x[n] + 2 x[n-1] + x[n-2] + c0 y[n-2] + c1 y[n-1] with x = v / G.");
    cmd->callback([json] { RunFilters(*json); });
}

void AddFilterCommand(CLI::App& scope, CliContext& ctx) {
    auto o = std::make_shared<FilterOptions>();
    auto* cmd = scope.add_subcommand("filter", "Filter a trace file's channel 1 into a new channel");
    cmd->add_option("FILE", o->File, "The trace file (.csv)")->required();
    cmd->add_option("--type", o->Type, "static (Butterworth) or dynamic (Bessel)")
        ->required()
        ->check(CLI::IsMember({"static", "dynamic"}));
    cmd->add_option("--speed", o->Speed, "The filter's sample speed: 1000 or 1600")
        ->required()
        ->check(CLI::IsMember({1000, 1600}));
    // The cutoff is not checked against the list here. RunFilter refuses one the table lacks and
    // names the valid cutoffs for the chosen type and speed.
    cmd->add_option("--cutoff", o->Cutoff, "Cutoff in Hz: 1, 1.4, 2.5, 3.5, 5, 10, 15 or 25")->required();
    cmd->add_option("--average", o->Average, "Moving average frequency (0: off)")
        ->default_val(0)
        ->check(CLI::NonNegativeNumber);
    // Damping is held to 0 through 7 by the parser. 0 turns it off.
    cmd->add_option("--damping", o->Damping, "Damping 0 (off) to 7")->default_val(0)->check(CLI::Range(0, 7));
    cmd->add_flag("--clear", o->Clear, "Clear previous filters: reuse channel 2 and drop those after it");
    cmd->add_option("--out", o->Out, "The trace file to write")->required();
    cmd->footer(
        "Runs the moving average, the table's low-pass and the damping on channel 1 and writes the\n"
        "file with the result as a channel of its own, named after the filter: added at the end, or\n"
        "with --clear in place of channel 2 (the channels after it dropped).\n"
        "Example: ryvorn-cli scope filter run.csv --type dynamic --speed 1600 --cutoff 10 --out f.csv");
    cmd->callback([&ctx, o] { RunFilter(ctx, *o); });
}

}  // namespace

// Returns the "scope" group if another registration already made it, otherwise adds it. This lets
// the trace-file commands and the rest of the scope commands register in either order without
// making two groups.
CLI::App& ScopeCommand(CLI::App& app) {
    // The predicate accepts every subcommand, so each existing one is checked by name.
    for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (sub->get_name() == "scope") return *sub;
    }
    return *app.add_subcommand("scope", "The scope: its trace files' spectrum and filters");
}

void AddScopeDspCommands(CLI::App& app, CliContext& ctx) {
    CLI::App& scope = ScopeCommand(app);
    AddSpectrumCommand(scope, ctx);
    AddFiltersCommand(scope);
    AddFilterCommand(scope, ctx);
}

}  // namespace ryvorn::cli
