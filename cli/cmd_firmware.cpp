// SPDX-License-Identifier: MIT
// The "firmware" subcommand group: "hex2bin" turns an Intel HEX image into one flat binary.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "firmware/intel_hex_parser.h"
#include "link/atomic_file.h"

namespace ryvorn::cli {

namespace {

// The converter appends a page's records in file order whatever their addresses, so a
// file with gaps or records out of order would come out shifted: such a file, and pages
// that overlap, are refused rather than written wrong. Empty text when the image is flat.
std::string FlatImage(const std::vector<TBinSection>& sections, std::uint8_t gapFill, std::string& image) {
    std::vector<const TBinSection*> sorted;
    for (const TBinSection& s : sections) sorted.push_back(&s);
    std::sort(sorted.begin(), sorted.end(),
              [](const TBinSection* a, const TBinSection* b) { return a->BaseAddress < b->BaseAddress; });
    if (sorted.empty()) return "the file holds no data";
    const std::uint64_t lowest = sorted.front()->BaseAddress;
    std::uint64_t end = lowest;
    for (const TBinSection* s : sorted) {
        if (s->BaseAddress < end)
            return "page " + PageFileName(*s).substr(0, 8) + " overlaps the page before it";
        end = s->BaseAddress + std::uint64_t{s->Data.Size()};
    }
    image.assign(end - lowest, static_cast<char>(gapFill));
    for (const TBinSection* s : sorted)
        std::copy(s->Data.Bytes().begin(), s->Data.Bytes().end(), image.begin() + (s->BaseAddress - lowest));
    return {};
}

}  // namespace

void AddFirmwareCommands(CLI::App& app, CliContext& ctx) {
    auto* firmware = app.add_subcommand("firmware", "Firmware image files");
    firmware->require_subcommand(1);
    auto in = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto gapFill = std::make_shared<int>(0);
    auto* hex2bin = firmware->add_subcommand("hex2bin", "Convert an Intel HEX image into one binary file");
    hex2bin->footer(
        "OUT.bin holds each page at its address less the lowest page's, gaps filled with 0x00 or\n"
        "--gap-fill. A file whose records are not contiguous within a page, or whose pages\n"
        "overlap, is refused; a failure leaves no output file.\n"
        "Example: ryvorn-cli firmware hex2bin fw.hex fw.bin --gap-fill 0xFF");
    hex2bin->add_option("IN.hex", *in, "The Intel HEX file")->required();
    hex2bin->add_option("OUT.bin", *out, "The binary file to write")->required();
    hex2bin->add_option("--gap-fill", *gapFill, "The byte between pages (0-255)")->check(CLI::Range(0, 255));
    hex2bin->callback([&ctx, in, out, gapFill] {
        TIntelHexToBinParser parser;
        std::string shifted;
        parser.SetMessageCallback([&](const std::string& m) {
            if (shifted.empty() && m.rfind("Expect addr", 0) == 0) shifted = m;
        });
        try {
            parser.Parse(*in);
        } catch (const EHexToBinParseException& e) {
            return ctx.Fail(std::string("firmware hex2bin: ") + e.what());
        }
        if (!shifted.empty()) return ctx.Fail("firmware hex2bin: " + *in + ": " + shifted);
        std::string image;
        const std::string refusal = FlatImage(parser.Sections(), static_cast<std::uint8_t>(*gapFill), image);
        if (!refusal.empty()) return ctx.Fail("firmware hex2bin: " + *in + ": " + refusal);
        try {
            WriteFileAtomically(*out, image);
        } catch (const std::runtime_error& e) {
            return ctx.Fail(std::string("firmware hex2bin: ") + e.what());
        }
        std::printf("%s: %zu bytes from %zu page(s)\n", out->c_str(), image.size(), parser.Sections().size());
    });
}

}  // namespace ryvorn::cli
