// SPDX-License-Identifier: MIT
// The "io" subcommand: the controller's inputs, outputs and markers, read and switched
// through its I/O interface.

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/module_report.h"
#include "cli/name_files.h"
#include "device/sbc_device.h"

namespace ryvorn::cli {

namespace {

// Set and Reset are filled by CLI11 from repeated options or comma-separated lists. Names is the
// folder given by --names, empty without it.
struct IoOptions {
    bool Json = false;
    std::vector<uint16_t> Set;
    std::vector<uint16_t> Reset;
    std::string Names;
};

// One of the three I/O ranges. Its numbers run from First + 1 to First + Size.
struct IoKind {
    std::string Name;  // "Input"
    std::string Key;   // "input"
    uint16_t Size;
    uint16_t First;
};

// The order Input, Output, Marker fixes the print order and the first match in AddNamedStates.
std::vector<IoKind> Kinds(const TIoData& d) {
    return {{"Input", "input", d.InputSize(), d.FirstInput()},
            {"Output", "output", d.OutputSize(), d.FirstOutput()},
            {"Marker", "marker", d.MarkerSize(), d.FirstMarker()}};
}

// The kind's I/O numbers, first + 1 .. first + size: "1-16" and the states as the I/O page's
// "Bin" column shows them, eight to a group, the lowest number first.
void AddStates(const TIoData& d, const IoKind& kind, bool json, std::vector<OutputField>& fields) {
    std::string text;
    std::vector<std::string> bits;
    // For example, First 0 and Size 16 give "10100000 00000000": a space is added before every
    // ninth state.
    for (uint32_t i = 0; i < kind.Size; ++i) {
        const auto state = d.State(static_cast<uint16_t>(kind.First + 1 + i));
        // An unknown state prints '?' in the text and null in the JSON array.
        const char c = !state ? '?' : *state ? '1' : '0';
        if (i > 0 && i % 8 == 0) text += ' ';
        text += c;
        bits.push_back(state ? std::string(1, c) : "null");
    }
    // Size 0 gives no range and the text "none"; First 16 and Size 16 give " 17-32".
    const std::string range =
        kind.Size == 0 ? std::string()
                       : " " + std::to_string(kind.First + 1) + "-" + std::to_string(kind.First + kind.Size);
    fields.emplace_back(kind.Name + "s" + range, kind.Key + "s", kind.Size ? text : "none",
                        json ? JsonArray(bits) : "");
}

// True when the number names an input, an output or a marker of the Info.
bool IsIoNumber(const TIoData& d, uint16_t number) {
    for (const IoKind& k : Kinds(d)) {
        // With First 16 and Size 16, numbers 17 to 32 match and 16 does not.
        if (number > k.First && number <= k.First + k.Size) return true;
    }
    return false;
}

// Used in the refusal message, e.g. "inputs 1-16, outputs 17-32, markers none".
std::string Ranges(const TIoData& d) {
    std::string text;
    for (const IoKind& k : Kinds(d)) {
        if (!text.empty()) text += ", ";
        text += k.Key + "s " +
                (k.Size ? std::to_string(k.First + 1) + "-" + std::to_string(k.First + k.Size) : "none");
    }
    return text;
}

// With --names: a line per named I/O of the controller, "Input 5 (Door closed): 1".
void AddNamedStates(const TIoData& d, const IoOptions& o, std::vector<OutputField>& fields) {
    if (o.Names.empty()) return;
    TIoLabels names;
    LoadNames(o.Names, names);
    std::vector<std::string> items;
    for (const auto& entry : names.Entries()) {
        // Names outside 0-65535, or not an I/O of this controller, are skipped without a message.
        if (entry.Item < 0 || entry.Item > 0xFFFF || !IsIoNumber(d, static_cast<uint16_t>(entry.Item)))
            continue;
        const auto number = static_cast<uint16_t>(entry.Item);
        const auto state = d.State(number);
        const std::string text = !state ? "?" : *state ? "1" : "0";
        std::string kind;
        // The kind.empty() test keeps the first matching kind should two ranges overlap.
        for (const IoKind& k : Kinds(d))
            if (kind.empty() && number > k.First && number <= k.First + k.Size) kind = k.Name;
        if (o.Json) {
            items.push_back(JsonObject({{"", "number", "", std::to_string(number)},
                                        {"", "name", entry.Name},
                                        {"", "state", "", state ? text : "null"}}));
        } else {
            fields.emplace_back(Named(kind + " " + std::to_string(number), entry.Name), "", text);
        }
    }
    if (o.Json) fields.emplace_back("", "names", "", JsonArray(items));
}

void RunIo(CliContext& ctx, const IoOptions& o) {
    // Checked before the link is opened; the message's 17 is the count the footer documents.
    if (o.Set.size() > TIoBitList::Capacity || o.Reset.size() > TIoBitList::Capacity) {
        return ctx.Fail("io: at most 17 I/O numbers for --set and for --reset", 2);
    }
    TLink* link = ctx.Link();
    if (!link) return;
    TOxSbcDevice device(link->Address(), link->Prot());
    TOxSbcIoModule& io = device.Io();
    // Info comes first because its ranges are needed to check the numbers of --set and --reset.
    if (!RunOperation(ctx, "io", io, &TOxSbcIoModule::Info)) return;
    const TIoData info = io.Snapshot();
    // Every number is checked before any switching, so one bad number leaves every I/O as it was.
    for (const auto* list : {&o.Set, &o.Reset}) {
        for (uint16_t number : *list) {
            if (!IsIoNumber(info, number)) {
                return ctx.Fail("io: " + std::to_string(number) + " is no I/O number of the controller (" +
                                    Ranges(info) + ")",
                                2);
            }
        }
    }
    // Set is sent before Reset, so a number given to both is reset last.
    if (!o.Set.empty() && (!io.SetSetList(o.Set) || !RunOperation(ctx, "io", io, &TOxSbcIoModule::Set)))
        return;
    if (!o.Reset.empty() &&
        (!io.SetResetList(o.Reset) || !RunOperation(ctx, "io", io, &TOxSbcIoModule::Reset)))
        return;

    io.SetKindGroups();
    // The query follows the switching, so the printed states include it.
    if (!RunOperation(ctx, "io", io, &TOxSbcIoModule::Query)) return;
    // A fresh snapshot: info still holds the state from before the switching.
    const TIoData d = io.Snapshot();
    std::vector<OutputField> fields;
    for (const IoKind& k : Kinds(d)) {
        const std::string size = std::to_string(k.Size);
        const std::string first = std::to_string(k.First);
        fields.emplace_back(k.Name + " size", k.Key + "_size", size, size);
        fields.emplace_back("First " + k.Key, "first_" + k.Key, first, first);
    }
    // All sizes and first numbers come first, then the states of each kind, then the named lines.
    for (const IoKind& k : Kinds(d)) AddStates(d, k, o.Json, fields);
    AddNamedStates(d, o, fields);
    PrintFields(fields, o.Json);
}

}  // namespace

void AddIoCommand(CLI::App& app, CliContext& ctx) {
    auto o = std::make_shared<IoOptions>();
    auto* io = app.add_subcommand("io", "Read the controller's inputs, outputs and markers; switch them");
    io->footer(
        "Reads the I/O Info and the states of every input, output and marker, and prints:\n"
        "  Input size, First input, Output size, First output, Marker size, First marker\n"
        "  Inputs 1-16: 10100000 00000000     one character per I/O number, the lowest first,\n"
        "                                     eight to a group (1 = on, 0 = off)\n"
        "  Outputs 17-32: ..., Markers 33-96: ...\n"
        "I/O numbers run from the first number + 1 to the first number + the size of their kind.\n"
        "--set and --reset switch I/O by number before the read (up to 17 numbers each, given\n"
        "repeatedly or separated by commas); a number outside the three ranges is refused.\n"
        "--names DIR adds a line per I/O named in DIR/TR-1.QIO: \"Input 5 (Door closed): 1\".\n"
        "Example: ryvorn-cli --udp 192.168.0.100 io --set 40 --reset 41,42");
    io->add_flag("--json", o->Json, "Print the fields as one JSON object (states as arrays of 0 and 1)");
    // delimiter lets "--reset 41,42" and repeated options both fill the list.
    io->add_option("--set", o->Set, "Switch on these I/O numbers")->delimiter(',');
    io->add_option("--reset", o->Reset, "Switch off these I/O numbers")->delimiter(',');
    AddNamesOption(*io, o->Names);
    io->callback([&ctx, o] { RunIo(ctx, *o); });
}

}  // namespace ryvorn::cli
