// SPDX-License-Identifier: MIT
// The "display" subcommand group: display resource files, and the controller's display
// (its size, mode, draw records, touches and screen) and resource banks.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "builder/crc_calc.h"
#include "builder/kd_resource.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/module_report.h"
#include "cli/png_file.h"
#include "device/modules/kest_display_module.h"
#include "device/modules/kest_image_module.h"
#include "device/sbc_device.h"
#include "link/atomic_file.h"
#include "link/byte_reader.h"

namespace ryvorn::cli {

namespace {

// A compiled image is at most 256 KiB: a longer length field is no image.
constexpr uint32_t MaxImageLength = 0x40000;

std::string Hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string Num(uint64_t value) { return std::to_string(value); }

// The presence request of a display module; fails the command without the function.
bool RequireKest(CliContext& ctx, const std::string& command, TOxKestModule& module, const char* what) {
    if (!RunOperation(ctx, command, module, &TOxKestModule::Presence)) return false;
    if (module.Present()) return true;
    ctx.Fail(command + ": the controller has no " + what);
    return false;
}

// Progress on stderr while it is a terminal, ended by a line break.
struct TerminalProgress {
    explicit TerminalProgress(TOxSbcModule& module) : Module(module), Shown(::isatty(STDERR_FILENO) != 0) {
        if (!Shown) return;
        Module.OnProgress = [](TOxModule&, int percent, const std::string& text) {
            std::fprintf(stderr, "\r%s %3d %%", text.empty() ? "Progress" : text.c_str(), percent);
        };
    }
    ~TerminalProgress() {
        Module.OnProgress = nullptr;
        if (Shown) std::fprintf(stderr, "\n");
    }
    TOxSbcModule& Module;
    bool Shown;
};

// What a bank read yields: the compiled file cut to its own length. Empty text when it is
// good, else why it is not.
std::string CutImage(std::vector<uint8_t>& bytes, uint32_t reportedChecksum) {
    if (bytes.size() < TKDResource::CompiledHeaderSize)
        return "the image holds " + Num(bytes.size()) + " bytes, fewer than its 16-byte header";
    TByteReader header(bytes);
    const uint32_t length = header.U32LE();
    const uint32_t checksum = header.U32LE();
    if (length > MaxImageLength) return "the image's length field " + Num(length) + " is above 256 KiB";
    if (length < TKDResource::CompiledHeaderSize) return "the image's length field is " + Num(length);
    if (length > bytes.size())
        return "the image's length field " + Num(length) + " is more than the " + Num(bytes.size()) +
               " bytes received";
    bytes.resize(length);
    const uint32_t computed = TCrcCalc::Of(std::span(bytes).subspan(TKDResource::CompiledHeaderSize));
    if (computed != checksum)
        return "the body's checksum " + Hex8(computed) + " differs from the header's " + Hex8(checksum);
    if (computed != reportedChecksum)
        return "the body's checksum " + Hex8(computed) + " differs from the one the controller reported, " +
               Hex8(reportedChecksum);
    return {};
}

void AddResourceRead(CLI::App& resource, CliContext& ctx) {
    auto bank = std::make_shared<int>(1);
    auto file = std::make_shared<std::string>();
    auto* read = resource.add_subcommand("read", "Read one of the controller's display resource banks");
    read->add_option("BANK", *bank, "The bank: 0 system, 1 project, 2, 3")
        ->required()
        ->check(CLI::Range(0, 3));
    read->add_option("FILE", *file, "The compiled file to write")->required();
    read->footer(
        "The image is cut to the length in its header, and written only when its checksum\n"
        "matches the header's and the controller's. An empty bank writes nothing.");
    read->callback([&ctx, bank, file] {
        const std::string command = "display resource read";
        TLink* link = ctx.Link();
        if (!link) return;
        TOxSbcDevice device(link->Address(), link->Prot());
        TOxKestImageModule& images = device.KestImage();
        if (!RequireKest(ctx, command, images, "display resource images")) return;
        images.SelectImage(static_cast<uint8_t>(*bank));
        if (!RunOperation(ctx, command, images, &TOxKestImageModule::ReadImageInformation)) return;
        const TKestImageInfo info = images.Snapshot();
        if (info.ImageSize == 0) return ctx.Fail(command + ": bank " + Num(*bank) + " is empty");
        {
            TerminalProgress progress(images);
            if (!RunOperation(ctx, command, images, &TOxKestImageModule::ReadImage)) return;
        }
        std::vector<uint8_t> bytes = images.ImageBytes();
        const std::string bad = CutImage(bytes, info.ImageChecksum);
        if (!bad.empty()) return ctx.Fail(command + ": bank " + Num(*bank) + ": " + bad);
        try {
            WriteFileAtomically(*file, std::string(bytes.begin(), bytes.end()));
        } catch (const std::exception& e) {
            return ctx.Fail(command + ": " + e.what());
        }
        std::printf("bank %d: %zu bytes, checksum %s\n", *bank, bytes.size(),
                    Hex8(info.ImageChecksum).c_str());
    });
}

void AddScreen(CLI::App& display, CliContext& ctx) {
    auto out = std::make_shared<std::string>();
    auto* screen = display.add_subcommand("screen", "Read the controller's display as a PNG picture");
    screen->add_option("OUT.png", *out, "The picture to write")->required();
    screen->callback([&ctx, out] {
        const std::string command = "display screen";
        TLink* link = ctx.Link();
        if (!link) return;
        TOxSbcDevice device(link->Address(), link->Prot());
        TOxKestDisplayModule& display = device.KestDisplay();
        if (!RequireKest(ctx, command, display, "graphic display")) return;
        if (!RunOperation(ctx, command, display, &TOxKestDisplayModule::Information)) return;
        {
            TerminalProgress progress(display);
            if (!RunOperation(ctx, command, display, &TOxKestDisplayModule::ReadScreen)) return;
        }
        const TKestDisplayData data = display.Snapshot();
        if (data.Width == 0 || data.Height == 0) return ctx.Fail(command + ": the display reports no pixels");
        TTrueColourPicture picture(data.Width, data.Height);
        for (int y = 0; y < data.Height; ++y)
            for (int x = 0; x < data.Width; ++x)
                picture.Set(x, y, TOxKestDisplayModule::PixelColour(data.Lines[static_cast<size_t>(y)][x]));
        try {
            WritePng(*out, picture);
        } catch (const std::exception& e) {
            return ctx.Fail(command + ": " + e.what());
        }
        std::printf("%s: %u x %u pixels\n", out->c_str(), data.Width, data.Height);
    });
}

void AddDisplayOperations(CLI::App& display, CliContext& ctx) {
    auto json = std::make_shared<bool>(false);
    auto* info = display.add_subcommand("info", "The controller's display: its size and resource banks");
    info->add_flag("--json", *json, "Print JSON");
    info->callback([&ctx, json] {
        const std::string command = "display info";
        TLink* link = ctx.Link();
        if (!link) return;
        TOxSbcDevice device(link->Address(), link->Prot());
        TOxKestDisplayModule& display = device.KestDisplay();
        if (!RequireKest(ctx, command, display, "graphic display")) return;
        if (!RunOperation(ctx, command, display, &TOxKestDisplayModule::Information)) return;
        const TKestDisplayData data = display.Snapshot();
        std::vector<OutputField> fields = {{"Width", "width", Num(data.Width), Num(data.Width)},
                                           {"Height", "height", Num(data.Height), Num(data.Height)},
                                           {"Third value", "third", Num(data.Third), Num(data.Third)}};
        TOxKestImageModule& images = device.KestImage();
        if (!RunOperation(ctx, command, images, [&] { return images.Presence(); })) return;
        if (images.Present()) {
            std::vector<std::string> banks;
            for (uint8_t bank = 0; bank < 4; ++bank) {
                images.SelectImage(bank);
                if (!RunOperation(ctx, command, images, &TOxKestImageModule::ReadImageInformation)) return;
                const TKestImageInfo i = images.Snapshot();
                if (!*json)
                    fields.push_back({"Bank " + Num(bank), "",
                                      Num(i.ImageSize) + " bytes, checksum " + Hex8(i.ImageChecksum)});
                banks.push_back(JsonObject({{"", "bank", Num(bank), Num(bank)},
                                            {"", "size", Num(i.ImageSize), Num(i.ImageSize)},
                                            {"", "checksum", Hex8(i.ImageChecksum)}}));
            }
            if (*json) fields.push_back({"Banks", "banks", "", JsonArray(banks)});
        }
        PrintFields(fields, *json);
    });

    auto mode = std::make_shared<int>(0);
    auto* modeCmd = display.add_subcommand("mode", "Send the display's mode byte");
    modeCmd->add_option("MODE", *mode, "The mode byte (its meaning is the controller's)")
        ->required()
        ->check(CLI::Range(0, 255));
    modeCmd->callback([&ctx, mode] {
        TLink* link = ctx.Link();
        if (!link) return;
        TOxSbcDevice device(link->Address(), link->Prot());
        TOxKestDisplayModule& display = device.KestDisplay();
        if (!RequireKest(ctx, "display mode", display, "graphic display")) return;
        display.SetModeByte(static_cast<uint8_t>(*mode));
        if (!RunOperation(ctx, "display mode", display, &TOxKestDisplayModule::SetMode)) return;
        std::printf("ok\n");
    });

    auto request = std::make_shared<int>(0);
    auto recordsJson = std::make_shared<bool>(false);
    auto* records = display.add_subcommand("records", "Read the draw records the display reports");
    records->add_option("--request", *request, "The record request byte")->check(CLI::Range(0, 255));
    records->add_flag("--json", *recordsJson, "Print JSON");
    records->callback([&ctx, request, recordsJson] {
        TLink* link = ctx.Link();
        if (!link) return;
        TOxSbcDevice device(link->Address(), link->Prot());
        TOxKestDisplayModule& display = device.KestDisplay();
        if (!RequireKest(ctx, "display records", display, "graphic display")) return;
        display.SetRecordRequest(static_cast<uint8_t>(*request));
        if (!RunOperation(ctx, "display records", display, &TOxKestDisplayModule::ReadRecords)) return;
        const TKestDisplayData data = display.Snapshot();
        std::vector<std::string> lines;
        for (size_t i = 0; i < data.RecordCount; ++i)
            lines.push_back(FormatHexBytes(data.Records.data() + 16 * i, 16));
        if (*recordsJson) {
            std::vector<std::string> quoted;
            for (const auto& l : lines) quoted.push_back("\"" + l + "\"");
            PrintFields({{"Count", "count", Num(data.RecordCount), Num(data.RecordCount)},
                         {"Records", "records", "", JsonArray(quoted)}},
                        true);
            return;
        }
        std::printf("Count: %u\n", data.RecordCount);
        for (const auto& l : lines) std::printf("%s\n", l.c_str());
    });

    auto x = std::make_shared<int>(0);
    auto y = std::make_shared<int>(0);
    auto* touch = display.add_subcommand("touch", "Touch the display at a position");
    touch->add_option("X", *x, "Pixels from the left")->required()->check(CLI::Range(0, 65535));
    touch->add_option("Y", *y, "Pixels from the top")->required()->check(CLI::Range(0, 65535));
    touch->callback([&ctx, x, y] {
        TLink* link = ctx.Link();
        if (!link) return;
        TOxSbcDevice device(link->Address(), link->Prot());
        TOxKestDisplayModule& display = device.KestDisplay();
        if (!RequireKest(ctx, "display touch", display, "graphic display")) return;
        display.SetTouch(static_cast<uint16_t>(*x), static_cast<uint16_t>(*y));
        if (!RunOperation(ctx, "display touch", display, &TOxKestDisplayModule::Touch)) return;
        std::printf("ok\n");
    });
}

}  // namespace

void AddDisplayCommands(CLI::App& app, CliContext& ctx) {
    auto* display =
        app.add_subcommand("display", "The graphic display: resource files and the controller's display");
    display->require_subcommand(1);
    auto* resource = display->add_subcommand("resource", "Display resource files and the controller's banks");
    resource->require_subcommand(1);
    AddDisplayResourceFileCommands(*resource, ctx);
    AddResourceRead(*resource, ctx);
    AddScreen(*display, ctx);
    AddDisplayOperations(*display, ctx);
}

}  // namespace ryvorn::cli
