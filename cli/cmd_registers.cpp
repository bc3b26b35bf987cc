// SPDX-License-Identifier: MIT
// The "registers" subcommand: the controller's extended registers, read and written
// through its Extended Registers interface.

#include <CLI/CLI.hpp>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/module_report.h"
#include "cli/name_files.h"
#include "cli/query_pages.h"
#include "device/modules/ext_register_text.h"
#include "device/sbc_device.h"

namespace ryvorn::cli {

namespace {

// The options CLI11 fills for the subcommand. RegistersOptions is shared with the callback and
// read once by RunRegisters.
struct RegistersOptions {
    bool Json = false;
    std::vector<std::string> Writes;  // N=VALUE
    std::string Names;
};

// The 32 bits to write for the text: a float register takes a number with or without a
// fraction as single-precision bits, any other an integer.
std::optional<int32_t> ParseValue(const std::string& text, bool isFloat) {
    // Empty text is refused here, because strtof or strtoll would leave end on the terminator and
    // pass it as 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // errno is cleared so that only a range error from this parse is seen.
    errno = 0;
    if (isFloat) {
        const float f = std::strtof(text.c_str(), &end);
        // The whole text must be a number, so "2.5x" is refused. An out-of-range result or one
        // that is not finite, such as "inf", is also refused.
        if (*end != '\0' || errno != 0 || !std::isfinite(f)) return std::nullopt;
        // The float's bits travel as the 32-bit value: 2.5 becomes 0x40200000, that is 1075838976.
        return std::bit_cast<int32_t>(f);
    }
    // The integer is read in base 10 only, so "0x10" stops at the 'x' and is refused.
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The value is parsed wide and then checked against int32: "3000000000" parses but lies
    // outside the range and is refused.
    if (*end != '\0' || errno != 0 || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(v);
}

// One parsed --write: the register number counted from 1 and the 32 bits to store.
struct RegisterWrite {
    uint16_t Number;
    int32_t Value;
};

// "N=VALUE" for a register 1..count; false (and the command failed) otherwise.
bool ParseWrite(CliContext& ctx, const std::string& text, const TExtRegisterData& info,
                RegisterWrite& write) {
    const auto equals = text.find('=');
    // The number's text lives as long as end points into it.
    const std::string numberText = text.substr(0, equals);
    char* end = nullptr;
    const long number = std::strtol(numberText.c_str(), &end, 10);
    // Each of these is refused: text without '=', an empty or non-numeric number, trailing text
    // such as "5a=1", and a number outside 1..Count. With Count 200, "201=5" fails, and when Count
    // is 0 every write fails.
    if (equals == std::string::npos || numberText.empty() || *end != '\0' || number < 1 ||
        number > info.Count) {
        ctx.Fail("registers: --write takes N=VALUE with a register number 1-" + std::to_string(info.Count) +
                     ": " + text,
                 2);
        return false;
    }
    // The register's float range decides how VALUE is read: "105=2.5" is a float for registers
    // 101-120, but "5=2.5" is refused as not an integer.
    const bool isFloat = info.IsFloat(static_cast<uint16_t>(number));
    const auto value = ParseValue(text.substr(equals + 1), isFloat);
    if (!value) {
        ctx.Fail("registers: register " + std::to_string(number) + " takes " +
                     (isFloat ? "a number" : "a 32-bit integer") + ": " + text,
                 2);
        return false;
    }
    write = {static_cast<uint16_t>(number), *value};
    return true;
}

// NaN and infinities are never written, to a float register or any other: refused before
// anything is sent, as a float register would otherwise take them as they come.
bool RefuseNonFinite(CliContext& ctx, const std::vector<std::string>& writes) {
    // Every write is scanned, whatever its register, before the link is opened. "5=nan", "5=inf"
    // and "5=1e999" (which strtof turns into infinity) all fail with exit code 2.
    for (const std::string& w : writes) {
        const auto equals = w.find('=');
        if (equals == std::string::npos) continue;
        const std::string text = w.substr(equals + 1);
        char* end = nullptr;
        const float f = std::strtof(text.c_str(), &end);
        // Only a text that parses completely as a non-finite float is refused here. Empty or
        // partly numeric texts pass on, and ParseWrite judges them later.
        if (!text.empty() && *end == '\0' && !std::isfinite(f)) {
            ctx.Fail("registers: " + w + ": not a finite number", 2);
            return true;
        }
    }
    return false;
}

void RunRegisters(CliContext& ctx, const RegistersOptions& o) {
    // This check runs before ctx.Link(), so a refused value never opens the link.
    if (RefuseNonFinite(ctx, o.Writes)) return;
    TLink* link = ctx.Link();
    if (!link) return;
    TOxSbcDevice device(link->Address(), link->Prot());
    TOxSbcExtRegisterModule& ext = device.ExtRegister();
    // The register count and float range are read first, because every write is validated against
    // them.
    if (!RunOperation(ctx, "registers", ext, &TOxSbcExtRegisterModule::Info)) return;
    const TExtRegisterData info = ext.Snapshot();
    // All writes are parsed before any is sent, so one bad --write sends nothing.
    std::vector<RegisterWrite> writes(o.Writes.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        if (!ParseWrite(ctx, o.Writes[i], info, writes[i])) return;
    }
    for (const RegisterWrite& w : writes) {
        // SetWrite takes a zero-based index: register 5 goes out as 4. Each write is its own Set
        // exchange, in command-line order. A failed one ends the command and leaves the earlier
        // ones written.
        ext.SetWrite(static_cast<uint16_t>(w.Number - 1), w.Value);
        if (!RunOperation(ctx, "registers", ext, &TOxSbcExtRegisterModule::Set)) return;
    }
    std::vector<int32_t> values;
    // The registers are read back after the writes, so the output shows the written values.
    if (!ReadEveryEntry(ctx, "registers", ext, info.Count, values)) return;

    TExtRegLabels names;
    LoadNames(o.Names, names);
    // A FirstFloat of 0 means the controller reports no float range. The output then gives "none",
    // or null in JSON.
    const bool floats = info.FirstFloat != 0;
    std::vector<OutputField> fields{
        {"Registers", "count", std::to_string(info.Count), std::to_string(info.Count)},
        {"Float registers", "floats",
         floats ? std::to_string(info.FirstFloat) + "-" + std::to_string(info.LastFloat) : "none",
         floats ? "[" + std::to_string(info.FirstFloat) + ", " + std::to_string(info.LastFloat) + "]"
                : "null"}};
    std::vector<std::string> items;
    for (size_t i = 0; i < values.size(); ++i) {
        const auto number = static_cast<uint16_t>(i + 1);
        const bool isFloat = info.IsFloat(number);
        const std::string text = ExtRegisterText(info, number, values[i]);
        if (o.Json) {
            // JSON has no NaN or infinity, so such a float register's value is null. Its raw bits
            // are still given under "bits".
            const bool finite = !isFloat || std::isfinite(std::bit_cast<float>(values[i]));
            std::vector<OutputField> item{{"", "number", "", std::to_string(number)},
                                          {"", "value", "", finite ? text : "null"}};
            if (isFloat) item.emplace_back("", "bits", "", std::to_string(values[i]));
            // Names are looked up at the register number shifted by ItemOffset, the same shift the
            // text output uses.
            const std::string name = names.NameOf(number + TExtRegLabels::ItemOffset);
            if (!name.empty()) item.emplace_back("", "name", name);
            items.push_back(JsonObject(item));
        } else {
            // In text output each register is one labelled field, "Register 5 (Speed): 77" when a
            // name is known.
            fields.emplace_back(
                Named("Register " + std::to_string(number), names.NameOf(number + TExtRegLabels::ItemOffset)),
                "", text);
        }
    }
    // In JSON the per-register objects go into one array after the count and float range fields.
    if (o.Json) fields.emplace_back("", "registers", "", JsonArray(items));
    PrintFields(fields, o.Json);
}

}  // namespace

// The options live in a shared pointer that the callback holds, because CLI11 writes into them
// during parsing, long after this function returns.
void AddRegistersCommand(CLI::App& app, CliContext& ctx) {
    auto o = std::make_shared<RegistersOptions>();
    auto* registers = app.add_subcommand("registers", "Read and write the controller's extended registers");
    registers->footer(
        "Reads every extended register and prints one line each:\n"
        "  Registers: 200\n"
        "  Float registers: 101-120     (\"none\" when the controller reports no float range)\n"
        "  Register 1: 0                a signed integer\n"
        "  Register 101: 50.5           a float register, 7 significant digits\n"
        "--write N=VALUE (repeatable) writes register N first: a number such as 2.5 for a float\n"
        "register, an integer for any other. In JSON a float register also gives its 32 bits.\n"
        "--names DIR shows the names of DIR/TR-1.QER beside the numbers: \"Register 5 (Speed): 77\".\n"
        "Example: ryvorn-cli --udp 192.168.0.100 registers --write 5=77 --write 105=2.5");
    registers->add_flag("--json", o->Json, "Print one JSON object with an array of the registers");
    registers->add_option("--write", o->Writes, "Write register N (from 1) with VALUE first, as N=VALUE");
    AddNamesOption(*registers, o->Names);
    registers->callback([&ctx, o] { RunRegisters(ctx, *o); });
}

}  // namespace ryvorn::cli
