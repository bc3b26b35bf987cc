// SPDX-License-Identifier: MIT
// The "firmware" subcommand group: "hex2bin" turns an Intel HEX image into one flat binary
// (and its page files), "info" lists what a firmware package holds.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "base/atomic_file.h"
#include "base/hex_text.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/firmware_package.h"
#include "cli/input_file.h"
#include "device/json_text.h"
#include "firmware/intel_hex_parser.h"
#include "firmware/update_manager.h"

namespace ryvorn::cli {

namespace {

// The converter appends a page's records in file order whatever their addresses, so a
// file with gaps or records out of order would come out shifted: such a file, and pages
// that overlap, are refused rather than written wrong. Empty text when the image is flat.
std::string FlatImage(const std::vector<TBinSection>& sections, std::uint8_t gapFill, std::string& image) {
    // Defines the firmware group. "hex2bin" parses an Intel HEX file into page sections, FlatImage
    // lays them out as one flat image, and the command can also write the page files and print the
    // actions for an image offset. "info" opens a package and prints its actions through
    // PrintPackage, and the group also gets update and run subcommands. In hex2bin the steps are:
    // parse the offset, check the input, parse the HEX, flatten, and only then write. Page files
    // are removed again if the flat binary cannot be written.
    std::vector<const TBinSection*> sorted;
    for (const TBinSection& s : sections) sorted.push_back(&s);
    // Pages are sorted by base address, so the overlap check and the layout do not depend on the
    // parser's order.
    std::sort(sorted.begin(), sorted.end(),
              [](const TBinSection* a, const TBinSection* b) { return a->BaseAddress < b->BaseAddress; });
    if (sorted.empty()) return "the file holds no data";
    const std::uint64_t lowest = sorted.front()->BaseAddress;
    std::uint64_t end = lowest;
    for (const TBinSection* s : sorted) {
        // A page that starts before the previous one ends overlaps it; pages that touch exactly
        // (start equals end) are accepted.
        if (s->BaseAddress < end)
            return "page " + PageFileName(*s).substr(0, 8) + " overlaps the page before it";
        // 64-bit arithmetic keeps base plus size from wrapping near the top of the 32-bit space.
        end = s->BaseAddress + std::uint64_t{s->Data.Size()};
    }
    // The image runs from the lowest page to the last end. For example, pages at 0x10000 (0x100
    // bytes) and 0x20000 (0x80 bytes) give 0x10080 bytes, and the gap is gapFill.
    image.assign(end - lowest, static_cast<char>(gapFill));
    for (const TBinSection* s : sorted)
        std::copy(s->Data.Bytes().begin(), s->Data.Bytes().end(), image.begin() + (s->BaseAddress - lowest));
    return {};
}

// The actions of a package as text lines or JSON records, with their image sizes.
void PrintPackage(const std::string& file, const TOxUpdateManager& manager, bool json) {
    std::vector<std::string> ids;
    std::string idText;
    // Each filter id is shown as four hex digits: as JSON strings in the array, and
    // space-separated in the text.
    for (std::uint32_t id : manager.FilterIds()) {
        ids.push_back(JsonText(HexDigits(id, 4)));
        idText += (idText.empty() ? "" : " ") + HexDigits(id, 4);
    }
    std::vector<std::string> actions;
    std::string lines;
    for (int i = 0; i < manager.Count(); ++i) {
        const TOxUpdateAction& a = manager.Action(i);
        std::error_code error;
        // The error_code form does not throw; an image file that cannot be sized is shown as
        // "missing" in text and as null in JSON.
        const auto size = std::filesystem::file_size(a.ImagePath(), error);
        const std::string sizeText = error ? "missing" : std::to_string(size);
        const std::vector<OutputField> fields = {
            {"Image", "image", a.ImageFile},
            {"Processor", "processor", ProcessorName(a.Processor)},
            {"Offset", "offset", "$" + HexDigits(a.Offset, 8), std::to_string(a.Offset)},
            {"Gateway port", "gateway_port", std::to_string(a.GatewayPort), std::to_string(a.GatewayPort)},
            {"Checksum", "checksum", ChecksumText(a.Checksum), a.Checksum ? "true" : "false"},
            {"Hardware filter", "hardware_filter", a.HardwareFilter.empty() ? "none" : a.HardwareFilter,
             JsonText(a.HardwareFilter)},
            {"Size", "size", sizeText, error ? "null" : sizeText},
        };
        actions.push_back(JsonObject(fields));
        lines += "Image " + std::to_string(i + 1) + ":";
        // A text line is "Image N:" with the file name, followed by comma-separated "Label value"
        // pairs for the other fields.
        for (const OutputField& f : fields)
            lines += (f.Key == "image" ? " " : ", ") + (f.Key == "image" ? f.Text : f.Label + " " + f.Text);
        lines += "\n";
    }
    const std::vector<OutputField> header = {
        {"Package", "package", file},
        {"Version", "version", std::to_string(manager.Version), std::to_string(manager.Version)},
        {"Filter ids", "filter_ids", idText.empty() ? "none" : idText, JsonArray(ids)},
        {"Images", "images", std::to_string(manager.Count()), JsonArray(actions)},
    };
    // JSON nests the actions inside the images field; text prints the image count and then one
    // line per image.
    if (json) return PrintFields(header, true);
    PrintFields(header, false);
    std::fputs(lines.c_str(), stdout);
}

void AddFirmwareInfoCommand(CLI::App& firmware, CliContext& ctx) {
    auto file = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    auto* info = firmware.add_subcommand("info", "List the images of a firmware package");
    info->footer(
        "Opens a package (.QIP) or an image-information file (.QII) as the update does, HEX images\n"
        "converted into one image per 64 KiB page, and prints the format version, the allowed id\n"
        "codes and each image: its file, processor, flash offset, gateway port, checksum option,\n"
        "hardware filter and size. A package that cannot be read fails with its message.\n"
        "Example: ryvorn-cli firmware info kest.QIP --json");
    info->add_option("PACKAGE", *file, "The .QIP or .QII file")->required();
    info->add_flag("--json", *json, "Print one JSON object");
    info->callback([&ctx, file, json] {
        if (!CheckInputFile(ctx, "firmware info", *file)) return;
        std::string failure;
        OpenedPackage package(*file, failure);
        // The package signals failure through a non-empty failure string, and then nothing is
        // printed.
        if (!failure.empty()) return ctx.Fail("firmware info: " + failure);
        PrintPackage(*file, package.Manager(), *json);
    });
}

}  // namespace

void AddFirmwareCommands(CLI::App& app, CliContext& ctx) {
    auto* firmware = app.add_subcommand("firmware", "Firmware image files");
    // Exactly one subcommand must be given, so a bare "firmware" is rejected by the parser.
    firmware->require_subcommand(1);
    auto in = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto gapFill = std::make_shared<int>(0);
    auto pages = std::make_shared<std::string>();
    auto offset = std::make_shared<std::string>();
    auto* hex2bin = firmware->add_subcommand("hex2bin", "Convert an Intel HEX image into one binary file");
    hex2bin->footer(
        "OUT.bin holds each page at its address less the lowest page's, gaps filled with 0x00 or\n"
        "--gap-fill. A file whose records are not contiguous within a page, or whose pages\n"
        "overlap, is refused; a failure leaves no output file.\n"
        "With --pages DIR the page files (%08X.bin, one per 64 KiB page) are written to DIR as well,\n"
        "and the actions an image offset N gives them are printed: the first page at its own\n"
        "address, the second at N, each later one right after the one before it.\n"
        "Example: ryvorn-cli firmware hex2bin fw.hex fw.bin --gap-fill 0xFF --pages out --offset 0x4000");
    hex2bin->add_option("IN.hex", *in, "The Intel HEX file")->required();
    hex2bin->add_option("OUT.bin", *out, "The binary file to write")->required();
    hex2bin->add_option("--gap-fill", *gapFill, "The byte between pages (0-255)")->check(CLI::Range(0, 255));
    auto* pagesOption = hex2bin->add_option("--pages", *pages, "Also write the page files into this folder");
    hex2bin
        ->add_option("--offset", *offset,
                     "The image offset of the page actions (decimal, 0x or $ hexadecimal)")
        ->needs(pagesOption);
    // --offset and --pages each need the other, so both are given or neither is.
    pagesOption->needs(hex2bin->get_option("--offset"));
    hex2bin->callback([&ctx, in, out, gapFill, pages, offset] {
        std::uint32_t imageOffset = 0;
        // The offset is parsed only when page files are requested; a bad value fails with status 2
        // before the input is read.
        if (!pages->empty() && !ParseFlashOffset(*offset, imageOffset))
            return ctx.Fail("firmware hex2bin: --offset " + *offset + " is not a 32-bit number", 2);
        if (!CheckInputFile(ctx, "firmware hex2bin", *in)) return;
        TIntelHexToBinParser parser;
        try {
            parser.Parse(*in);
        } catch (const EHexToBinParseException& e) {
            return ctx.Fail(std::string("firmware hex2bin: ") + e.what());
        }
        std::string image;
        const std::string refusal = FlatImage(parser.Sections(), static_cast<std::uint8_t>(*gapFill), image);
        if (!refusal.empty()) return ctx.Fail("firmware hex2bin: " + *in + ": " + refusal);
        std::vector<std::string> pageFiles;
        try {
            if (!pages->empty()) {
                // The folder and page files are written before OUT.bin, so a failed write of the
                // flat binary can still remove the pages.
                std::filesystem::create_directories(*pages);
                pageFiles = WritePageFiles(parser.Sections(), *pages);
            }
            WriteFileAtomically(*out, image);
        } catch (const std::exception& e) {
            // Removal errors are ignored. If WritePageFiles itself throws, pageFiles is still
            // empty and nothing is removed.
            std::error_code ignored;
            for (const std::string& f : pageFiles) std::filesystem::remove(f, ignored);
            return ctx.Fail(std::string("firmware hex2bin: ") + e.what());
        }
        std::printf("%s: %zu bytes from %zu page(s)\n", out->c_str(), image.size(), parser.Sections().size());
        const auto offsets = HexActionOffsets(parser.Sections(), imageOffset);
        // Each action line pairs the k-th page file with the offset and size of the k-th parsed
        // section.
        for (std::size_t k = 0; k < pageFiles.size(); ++k)
            std::printf("Action %zu: %s at $%s, %zu bytes\n", k + 1, pageFiles[k].c_str(),
                        HexDigits(offsets[k], 8).c_str(), parser.Sections()[k].Data.Size());
    });

    AddFirmwareInfoCommand(*firmware, ctx);
    AddFirmwareUpdateCommand(*firmware, ctx);
    AddFirmwareRunCommand(*firmware, ctx);
}

}  // namespace ryvorn::cli
