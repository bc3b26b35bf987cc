// SPDX-License-Identifier: MIT
// The "indicators" subcommand: every indicator of the controller, as the indicators page
// shows it and as the controller reports it.

#include <CLI/CLI.hpp>
#include <memory>

#include "base/hex_text.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/module_report.h"
#include "cli/name_files.h"
#include "cli/query_pages.h"
#include "device/device_family.h"
#include "device/modules/indicator_text.h"
#include "device/sbc_device.h"

namespace ryvorn::cli {

namespace {

// Info is run first for the count, then each entry is read. RunOperation and ReadEveryEntry report
// their own failures, so a false return just ends the command.
void RunIndicators(CliContext& ctx, bool json, const std::string& namesFolder) {
    TLink* link = ctx.Link();
    if (!link) return;
    TOxSbcDevice device(link->Address(), link->Prot());
    TOxSbcIndicatorModule& indicator = device.Indicator();
    if (!RunOperation(ctx, "indicators", indicator, &TOxSbcIndicatorModule::Info)) return;
    // The count comes from the Info reply and bounds how many entries ReadEveryEntry reads.
    const uint16_t count = indicator.Count();
    std::vector<TIndicatorEntry> entries;
    if (!ReadEveryEntry(ctx, "indicators", indicator, count, entries)) return;

    TIndicatorLabels names;
    // Names are loaded even without --names. NameOf takes the one-based indicator number, and an
    // empty name leaves the number unnamed.
    LoadNames(namesFolder, names);
    // The count is the first field in both text and JSON output.
    std::vector<OutputField> fields{{"Indicators", "count", std::to_string(count), std::to_string(count)}};
    std::vector<std::string> items;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TIndicatorEntry& e = entries[i];
        const std::string number = std::to_string(i + 1);
        if (json) {
            std::vector<OutputField> item{{"", "number", "", number},
                                          {"", "reading", IndicatorText(e)},
                                          {"", "value", "", std::to_string(e.Value)},
                                          {"", "decimals", "", std::to_string(e.Decimals)},
                                          {"", "flags", "", std::to_string(e.Flags)}};
            // A JSON item gets a "name" only when the names file gives one.
            const std::string name = names.NameOf(static_cast<int32_t>(i + 1));
            if (!name.empty()) item.emplace_back("", "name", name);
            items.push_back(JsonObject(item));
        } else {
            // Flags are shown as two hex digits, so flags 144 print "90"; value and decimals stay
            // decimal.
            fields.emplace_back(Named("Indicator " + number, names.NameOf(static_cast<int32_t>(i + 1))), "",
                                IndicatorText(e) + " (value " + std::to_string(e.Value) + ", decimals " +
                                    std::to_string(e.Decimals) + ", flags " + HexDigits(e.Flags, 2) + ")");
        }
    }
    // The indicator objects are added as one array field after the loop, beside the count.
    if (json) fields.emplace_back("", "indicators", "", JsonArray(items));
    PrintFields(fields, json);
}

}  // namespace

// The flag and the names folder live in shared pointers captured by the callback, so they outlast
// this function.
void AddIndicatorsCommand(CLI::App& app, CliContext& ctx) {
    auto json = std::make_shared<bool>(false);
    auto* indicators = app.add_subcommand("indicators", "Read every indicator of the controller");
    indicators->footer(
        "Reads the indicator count, then every indicator, and prints one line each:\n"
        "  Indicators: 20\n"
        "  Indicator 1: 100 (value 1000, decimals 0, flags 90)\n"
        "The reading is what the indicators page shows: the value carries one digit more than\n"
        "its decimals (rounded away from zero), except with 7 decimals; \"NOT AVAIL\" without\n"
        "flag 80 (available), \"oooooooo\"/\"uuuuuuuu\" with flag 40 (over/under range).\n"
        "Flags are hexadecimal: 80 available, 40 over or under range, the rest the controller's.\n"
        "--names DIR shows the names of DIR/TR-1.QIND beside the numbers.\n"
        "Example: ryvorn-cli --serial /dev/ttyUSB0 indicators --json");
    indicators->add_flag("--json", *json, "Print one JSON object with an array of the indicators");
    auto names = std::make_shared<std::string>();
    AddNamesOption(*indicators, *names);
    indicators->callback([&ctx, json, names] { RunIndicators(ctx, *json, *names); });
}

}  // namespace ryvorn::cli
