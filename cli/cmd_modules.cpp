// SPDX-License-Identifier: MIT
// The "modules" and "format" subcommands: the module definition table and the parameter
// formatters, which need no controller.

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "device/catalogue/formatter_kind.h"
#include "device/catalogue/module_catalogue_dump.h"
#include "device/catalogue/param_formatters.h"

namespace ryvorn::cli {

namespace {

// A decimal 32-bit value, or a 32-bit pattern written in hex ("0x41424344"), which is the
// natural way to give a packed text parameter.
std::optional<int32_t> ParseValue(const std::string& text) {
    // The text must be given whole: a trailing character such as "12abc", a leading space or a "+"
    // sign makes from_chars stop early or fail. The result is then empty.
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // The hex branch needs at least one digit after "0x". A bare "0x" falls through to the decimal
    // parse and fails there.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t bits = 0;
        // The hex digits are parsed as unsigned 32 bits and then reinterpreted as signed, so
        // "0xFFFFFFFF" gives -1.
        const auto [end, error] = std::from_chars(first + 2, last, bits, 16);
        if (error != std::errc{} || end != last) return std::nullopt;
        return static_cast<int32_t>(bits);
    }
    int32_t value = 0;
    // A decimal value outside the int32 range, such as 2147483648, sets an error and is refused.
    const auto [end, error] = std::from_chars(first, last, value, 10);
    if (error != std::errc{} || end != last) return std::nullopt;
    return value;
}

// Usage errors: nothing here can fail otherwise.
[[noreturn]] void Fail(const std::string& message) {
    std::cerr << "ryvorn-cli: " << message << '\n';
    // Exit code 2 is carried by the CLI11 error. [[noreturn]] lets the callers skip any code after
    // a call.
    throw CLI::RuntimeError(2);
}

std::string KindList() {
    std::string list;
    // Kind 0 is left out of the list.
    for (int k = 1; k < kFormatterKindCount; ++k) {
        const std::string name(FormatterKindName(static_cast<TFormatterKind>(k)));
        // Wrapped for an 80-column terminal.
        const size_t lineLength =
            list.size() - (list.rfind('\n') == std::string::npos ? 0 : list.rfind('\n') + 1);
        // A new line starts when the name and its ", " would pass column 78. For example, a line
        // of 70 characters and a 8-character name give 80, so the name moves to a new line.
        list += list.empty() ? "  " : lineLength + name.size() + 2 > 78 ? ",\n  " : ", ";
        list += name;
    }
    return list;
}

// Why a formatter shows nothing useful for a value: a value outside its table ("?"), or
// an empty text that needs a name list or packs no characters.
std::string NothingShownReason(const std::string& kind, int32_t value, const std::string& text) {
    const std::string head = "format: " + kind + " shows ";
    // The "?" case is checked first, because that text is not empty and the later branches look
    // only at empty text.
    if (text == kNoValueText) {
        return head + "\"?\" for " + std::to_string(value) + ": the value is outside the texts it knows";
    }
    // An empty result means the shown text needs no explanation.
    if (!text.empty()) return {};
    if (kind == "dpParamLabel") {
        return head + "nothing for " + std::to_string(value) +
               ": labels count from 1 and come from the label list installed beside the program, "
               "and there is none for this value";
    }
    if (kind == "dpParamString")
        return head + "nothing for " + std::to_string(value) + ": it packs no characters";
    return head + "nothing for " + std::to_string(value);
}

}  // namespace

void AddModulesCommands(CLI::App& app) {
    auto* modules = app.add_subcommand("modules", "List the module definition table");
    // The flags live in shared_ptrs because the callback runs after this function has returned.
    auto csv = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    modules->add_flag("--csv", *csv, "One CSV line per parameter of every module");
    modules->add_flag("--json", *json, "The whole table as JSON");
    modules->callback([csv, json] {
        if (*csv && *json) Fail("modules: give --csv or --json, not both");
        if (*csv)
            std::cout << ModuleCatalogueCsv();
        else if (*json)
            std::cout << ModuleCatalogueJson();
        else
            std::cout << ModuleCatalogueList();
        // Output is flushed before the callback returns, so that it is written out even if the
        // program ends at once.
        std::cout.flush();
    });

    auto* format = app.add_subcommand("format", "Show a parameter value as its formatter shows it");
    auto kind = std::make_shared<std::string>();
    auto value = std::make_shared<std::string>();
    format->add_option("KIND", *kind, "Formatter code name, e.g. dpParamIO (the list below)")->required();
    format->footer("Prints the text the formatter shows for the stored value. Formatter kinds:\n" +
                   KindList() +
                   "\nA value the formatter shows as \"?\" or as nothing is explained on stderr.\n"
                   "Example: ryvorn-cli format dpParamIO -12      (prints NOT 12)");
    format->add_option("VALUE", *value, "The stored value: decimal, or 0x followed by hex digits")
        ->required();
    format->callback([kind, value] {
        // The value is parsed before the kind is looked up, so a bad value is reported even when
        // the kind is also unknown.
        const auto number = ParseValue(*value);
        if (!number) Fail("format: '" + *value + "' is not a 32-bit value");
        const auto text = FormatByKindName(*kind, *number);
        if (!text) Fail("format: unknown formatter kind '" + *kind + "'");
        // The text is printed even when it is "?" or empty. The explanation goes to stderr only,
        // and the command still succeeds.
        std::cout << *text << '\n';
        std::cout.flush();
        if (const std::string reason = NothingShownReason(*kind, *number, *text); !reason.empty()) {
            std::cerr << "ryvorn-cli: " << reason << '\n';
        }
    });
}

}  // namespace ryvorn::cli
