// SPDX-License-Identifier: MIT
// The "clock" subcommand: the controller's real-time clock, read and set.

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/module_report.h"
#include "device/json_text.h"
#include "device/sbc_device.h"

namespace ryvorn::cli {

namespace {

struct ClockOptions {
    // Set alone cannot tell "--set" with an empty value from no --set; the callback fills SetGiven
    // from the option's count.
    bool Json = false;
    std::string Set;
    bool SetGiven = false;
};

// "YYYY-MM-DD HH:MM:SS", or the ISO 8601 form with a "T" between date and time.
std::optional<TDateTime> ParseClockText(std::string text) {
    // A 19-character text with "T" at index 10, e.g. "2026-03-05T10:11:12", gets a space there so
    // one parser serves both forms.
    if (text.size() == 19 && text[10] == 'T') text[10] = ' ';
    return ParseDateTimeText(text);
}

void RunClock(CliContext& ctx, const ClockOptions& o) {
    std::optional<TDateTime> set;
    if (o.SetGiven) {
        set = o.Set == "now" ? LocalDateTimeNow() : ParseClockText(o.Set);
        if (!set) {
            // A bad date fails as a usage error before any link is opened, so nothing is sent.
            return ctx.Fail(
                "clock: --set takes now, \"YYYY-MM-DD HH:MM:SS\" or YYYY-MM-DDTHH:MM:SS (a valid date): \"" +
                    o.Set + "\"",
                2);
        }
        // The clock keeps the year in two digits, read back as 1950..2049.
        if (set->Year < 1950 || set->Year > 2049) {
            return ctx.Fail("clock: the controller's clock holds the years 1950 to 2049: " + o.Set, 2);
        }
    }
    // The link is opened only once the date has passed the checks.
    TLink* link = ctx.Link();
    if (!link) return;
    TOxSbcDevice device(link->Address(), link->Prot());
    TRtcModule& clock = device.RealTimeClock();
    if (set) {
        // The write comes before the read, so the printed clock shows what the controller holds
        // after it was set.
        clock.SetClockToWrite(*set);
        if (!RunOperation(ctx, "clock", clock, &TRtcModule::Write)) return;
    }
    if (!RunOperation(ctx, "clock", clock, &TRtcModule::Read)) return;
    // An empty text means the clock holds no valid date; JSON then shows null instead of a string.
    const std::string text = DateTimeText(clock.ClockRead());
    PrintFields(
        {{"Clock", "clock", text.empty() ? "no valid date" : text, text.empty() ? "null" : JsonText(text)}},
        o.Json);
}

}  // namespace

void AddClockCommand(CLI::App& app, CliContext& ctx) {
    // The options live in a shared_ptr the callback captures, so they outlive this function while
    // CLI11 fills them at parse time.
    auto o = std::make_shared<ClockOptions>();
    auto* clock = app.add_subcommand("clock", "Read or set the controller's real-time clock");
    clock->footer(
        "Reads the clock and prints it:\n"
        "  Clock: 2026-03-05 10:11:12     (\"no valid date\" when the clock holds none)\n"
        "--set sets it first, to this computer's local time (now) or to the given date and time;\n"
        "the clock keeps the years 1950 to 2049.\n"
        "Example: ryvorn-cli --serial /dev/ttyUSB0 clock --set \"2026-03-05 10:11:12\"");
    clock->add_flag("--json", o->Json, "Print the clock as a JSON object (null for no valid date)");
    auto* setOption = clock->add_option(
        "--set", o->Set, "Set the clock first: now, \"YYYY-MM-DD HH:MM:SS\" or YYYY-MM-DDTHH:MM:SS");
    clock->callback([&ctx, o, setOption] {
        o->SetGiven = setOption->count() > 0;
        RunClock(ctx, *o);
    });
}

}  // namespace ryvorn::cli
