// SPDX-License-Identifier: MIT
// The "display" subcommand group: display resource files, and the controller's display
// (its size, mode, draw records, touches and screen) and resource banks.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "base/atomic_file.h"
#include "base/byte_reader.h"
#include "base/hex_text.h"
#include "builder/command_tables.h"
#include "builder/crc_calc.h"
#include "builder/kb_resource.h"
#include "builder/kd_resource.h"
#include "builder/resource_check.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/flash_run.h"
#include "cli/input_file.h"
#include "cli/module_report.h"
#include "cli/png_file.h"
#include "device/basic_commands.h"
#include "device/device_family.h"
#include "device/modules/kest_display_module.h"
#include "device/modules/kest_image_module.h"
#include "device/sbc_device.h"
#include "firmware/update_manager.h"
#include "link/base_protocol.h"
#include "link/link_factory.h"
#include "link/link_settings.h"

namespace ryvorn::cli {

namespace {

// A compiled image is at most 256 KiB: a longer length field is no image.
constexpr uint32_t MaxImageLength = 0x40000;

// The presence request of a display module; fails the command without the function.
bool RequireKest(CliContext& ctx, const std::string& command, TOxKestModule& module, const char* what) {
    if (!RunOperation(ctx, command, module, &TOxKestModule::Presence)) return false;
    if (module.Present()) return true;
    ctx.Fail(command + ": the controller has no " + what);
    return false;
}

// Progress on stderr while it is a terminal, ended by a line break.
struct TerminalProgress {
    // Shown is decided once, here, from whether stderr is a terminal. When stderr is redirected,
    // no callback is installed, so a log file never gets carriage-return progress lines.
    explicit TerminalProgress(TOxSbcModule& module) : Module(module), Shown(::isatty(STDERR_FILENO) != 0) {
        if (!Shown) return;
        // Each report rewrites the same terminal line through the leading carriage return. Empty
        // text falls back to a fixed label, so 42 percent with no text prints "Progress  42 %".
        Module.OnProgress = [](TOxModule&, int percent, const std::string& text) {
            std::fprintf(stderr, "\r%s %3d %%", text.empty() ? "Progress" : text.c_str(), percent);
        };
    }
    // The callback is cleared even when none was set, so the module keeps no handler past this
    // scope. The closing line break is written only if progress was shown, so the next message
    // starts on a fresh line.
    ~TerminalProgress() {
        Module.OnProgress = nullptr;
        if (Shown) std::fprintf(stderr, "\n");
    }
    // Held by reference, so the guard must not outlive the module it hooks into.
    TOxSbcModule& Module;
    bool Shown;
};

// What a bank read yields: the compiled file cut to its own length. Empty text when it is
// good, else why it is not.
std::string CutImage(std::vector<uint8_t>& bytes, uint32_t reportedChecksum) {
    // The header's first eight bytes are read as two little-endian 32-bit values: the length, then
    // the body checksum.
    if (bytes.size() < TKDResource::CompiledHeaderSize)
        return "the image holds " + Number(bytes.size()) + " bytes, fewer than its 16-byte header";
    TByteReader header(bytes);
    const uint32_t length = header.U32LE();
    const uint32_t checksum = header.U32LE();
    // The length is tested against the cap first, then against the header size, then against what
    // arrived. A length field below 16 could not even cover the header the checksum skips.
    if (length > MaxImageLength) return "the image's length field " + Number(length) + " is above 256 KiB";
    if (length < TKDResource::CompiledHeaderSize) return "the image's length field is " + Number(length);
    if (length > bytes.size())
        return "the image's length field " + Number(length) + " is more than the " + Number(bytes.size()) +
               " bytes received";
    // The vector is cut in place, and the caller sees the cut. For example, a 4096-byte read with
    // a length field of 3000 keeps 3000 bytes, so trailing bank contents never enter the checksum.
    bytes.resize(length);
    // The CRC covers only the body behind the header, the same span AddResourceWrite checksums
    // before flashing.
    const uint32_t computed = TCrcCalc::Of(std::span(bytes).subspan(TKDResource::CompiledHeaderSize));
    if (computed != checksum)
        return "the body's checksum " + HexDigits(computed, 8) + " differs from the header's " +
               HexDigits(checksum, 8);
    // The first test catches a file inconsistent with itself. This one catches a file that differs
    // from the bank information read before the image.
    if (computed != reportedChecksum)
        return "the body's checksum " + HexDigits(computed, 8) +
               " differs from the one the controller reported, " + HexDigits(reportedChecksum, 8);
    return {};
}

// The option values live in shared_ptrs captured by value, so they outlive this function and are
// filled by parsing before the callback runs. ctx is captured by reference and must outlive the
// app.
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
        // A device object is built per run from the link's current address and protocol.
        TOxSbcDevice device(link->Address(), link->Prot());
        TOxKestImageModule& images = device.KestImage();
        if (!RequireKest(ctx, command, images, "display resource images")) return;
        // The bank is selected before both the information read and the image read, since both act
        // on whichever bank is selected.
        images.SelectImage(static_cast<uint8_t>(*bank));
        if (!RunOperation(ctx, command, images, &TOxKestImageModule::ReadImageInformation)) return;
        const TKestImageInfo info = images.Snapshot();
        // An empty bank is reported as a failure from the information read alone, before any image
        // transfer and before the output file is touched.
        if (info.ImageSize == 0) return ctx.Fail(command + ": bank " + Number(*bank) + " is empty");
        {
            // The block limits the progress guard to the transfer: its destructor ends the
            // progress line before any failure or result is printed.
            TerminalProgress progress(images);
            if (!RunOperation(ctx, command, images, &TOxKestImageModule::ReadImage)) return;
        }
        // This copy of the received bytes is what CutImage shrinks and checks.
        std::vector<uint8_t> bytes = images.ImageBytes();
        const std::string bad = CutImage(bytes, info.ImageChecksum);
        if (!bad.empty()) return ctx.Fail(command + ": bank " + Number(*bank) + ": " + bad);
        // A write error arrives as an exception and is turned into the command's failure text
        // rather than escaping the callback.
        try {
            WriteFileAtomically(*file, std::string(bytes.begin(), bytes.end()));
        } catch (const std::exception& e) {
            return ctx.Fail(command + ": " + e.what());
        }
        // The printed checksum is the controller's, which CutImage has just shown equal to the
        // body's.
        std::printf("bank %d: %zu bytes, checksum %s\n", *bank, bytes.size(),
                    HexDigits(info.ImageChecksum, 8).c_str());
    });
}

// The compiled file a resource file gives: the file itself when it carries a compiled
// header (the check has made sure its length and checksum are right), else its body behind
// a new one. Empty text when it is good, else the first rule it breaks.
std::string CompiledOf(const std::vector<uint8_t>& file, std::vector<uint8_t>& compiled) {
    // CheckResource may list several broken rules; only the first is passed on.
    const std::vector<std::string> broken = CheckResource(file);
    if (!broken.empty()) return broken.front();
    // A file that already carries a compiled header is kept byte for byte. A plain body is wrapped
    // in a new header by TKDResource::CompiledFile.
    compiled = TKDResource::HasCompiledHeader(file) ? file : TKDResource::CompiledFile(file);
    return {};
}

// A private file holding the bytes the flash programmer writes, removed when it goes.
class FlashFile {
  public:
    // mkstemp replaces the XXXXXX with a unique suffix and creates the file. The descriptor is
    // closed at once, and the bytes go in by name afterwards. name.data() is writable, as mkstemp
    // needs.
    explicit FlashFile(const std::vector<uint8_t>& bytes) {
        std::string name = (std::filesystem::temp_directory_path() / "ryvorn-resource-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        // On this throw the object is never constructed, so no destructor runs and Name_ is never
        // set.
        if (fd < 0) throw std::runtime_error("cannot create a temporary file for the flash programmer");
        ::close(fd);
        Name_ = name;
        WriteFileAtomically(Name_, std::string(bytes.begin(), bytes.end()));
    }
    ~FlashFile() {
        // The error_code overload keeps removal failures from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove(Name_, ignored);
    }
    // Copies are deleted so exactly one object owns, and removes, the file.
    FlashFile(const FlashFile&) = delete;
    FlashFile& operator=(const FlashFile&) = delete;
    const std::string& Name() const { return Name_; }

  private:
    std::string Name_;
};

// Checks the controller before anything is erased: its id code read, its model one that
// shows screens and has a resource offset, the compiled file within the model's limit.
// Empty text when the bank may be written, the model's row in row.
std::string CheckTarget(TBaseProtocol& protocol, int32_t address, size_t compiledSize, TKDHardware& row) {
    // The address is set before the id request so the question reaches the device the link points
    // at.
    protocol.SetAddress(address);
    uint16_t id = 0;
    if (!OxId(protocol, id))
        return "Unknown device on address " + LinkAddressText(address) + ", please re-connect";
    // The write refusal is checked before the model row is looked up, so ids without a writable
    // model never reach KDHardwareByIdentity here.
    const std::string refusal = KDResourceWriteRefusal(id);
    if (!refusal.empty()) return refusal;
    row = KDHardwareByIdentity(id);
    if (row.ResourceOffset == 0) return std::string("the ") + row.ModelName + " has no resource offset";
    // The limit is exclusive. With SizeLimitKb 256 the limit is 262144, so a compiled file of
    // 262144 bytes is refused and one of 262143 passes.
    if (compiledSize >= size_t{row.SizeLimitKb} * 1024)
        return MessageLines(CompiledTooLargeMessage(static_cast<uint32_t>(compiledSize), row.SizeLimitKb));
    return {};
}

void AddResourceWrite(CLI::App& resource, CliContext& ctx) {
    auto bank = std::make_shared<int>(1);
    auto file = std::make_shared<std::string>();
    auto* write = resource.add_subcommand("write", "Write the project resource (bank 1) into the controller");
    // The parser accepts 0 to 3, so the other banks reach the callback and get a specific refusal
    // rather than a range error.
    write->add_option("BANK", *bank, "The bank: 1, the project resource (the others are the controller's)")
        ->required()
        ->check(CLI::Range(0, 3));
    write->add_option("FILE", *file, "A resource body or compiled file")->required();
    write->footer(
        "The compiled file (its 16-byte header with length and body checksum, then the body; a body\n"
        "gets its header here) is flashed through the boot loader at the resource offset of the\n"
        "controller's model: 0x100E0000 on the KEST I (1558), 0x10280000 on the KEST 3600, KEST II\n"
        "and KEST 4Channel (1559-1561). Other controllers, and a file that breaks the resource\n"
        "layout or reaches the model's size limit, are refused before anything is erased. Then the\n"
        "controller is started into its application and bank 1 must report the file's size and\n"
        "checksum. Status changes go to stderr, as the firmware update shows them.");
    write->callback([&ctx, bank, file] {
        const std::string command = "display resource write";
        // The bank is checked before the file is read or the link opened. This failure alone
        // passes the extra argument 2.
        if (*bank != 1)
            return ctx.Fail(command + ": bank " + Number(*bank) +
                                " is not written: only bank 1, the project resource, is the user's",
                            2);
        std::string text;
        if (!ReadInputFile(ctx, command, *file, text)) return;
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        std::vector<uint8_t> compiled;
        const std::string bad = CompiledOf(bytes, compiled);
        if (!bad.empty()) return ctx.Fail(command + ": " + *file + ": " + bad);
        // The body checksum is taken now so it can be compared with what bank 1 reports once the
        // flash is done.
        const uint32_t checksum = TCrcCalc::Of(std::span(compiled).subspan(TKDResource::CompiledHeaderSize));

        TLink* link = ctx.Link();
        if (!link) return;
        TOxSbcDevice device(link->Address(), link->Prot());
        TOxKestImageModule& images = device.KestImage();
        // The presence check runs before the protocol thread is paused.
        if (!RequireKest(ctx, command, images, "display resource images")) return;
        // CheckTarget and the flash programmer work on the link's protocol while the thread is
        // paused. The pause request waits at most 10 seconds.
        if (!link->Prot()->Pause(true, std::chrono::seconds(10)))
            return ctx.Fail(command + ": the protocol thread did not pause");
        TKDHardware row{};
        const std::string refusal =
            CheckTarget(*link->Prot()->Protocol(), link->Address(), compiled.size(), row);
        if (!refusal.empty()) return ctx.Fail(command + ": " + refusal);

        // The unique_ptr lets the construction's exceptions be caught inside the try. The
        // temporary file then lives until the callback returns, past the programmer run.
        std::unique_ptr<FlashFile> flashed;
        try {
            flashed = std::make_unique<FlashFile>(compiled);
        } catch (const std::exception& e) {
            return ctx.Fail(command + ": " + e.what());
        }
        // As the builder's transmit runs the update: ARM7, no checksum of the programmer's
        // own (the header holds the resource's), the application started afterwards. The
        // programmer checks the id code again once its boot loader is about to start.
        const TFlashImage image{flashed->Name(), prArm7, 0, true, false, 0, row.ResourceOffset};
        // A copy of the offset is captured by the id check below, which runs inside the
        // programmer.
        const uint32_t offset = row.ResourceOffset;
        std::vector<FlashRunOutcome> outcomes;
        if (!RunFlashProgrammer(
                ctx, command, *link, {image}, {link->Address()},
                [offset](uint16_t id) {
                    return KDResourceWriteRefusal(id).empty() &&
                           KDHardwareByIdentity(id).ResourceOffset == offset;
                },
                outcomes))
            return;
        // The thread is resumed before bank 1 is read back, since that read goes through the
        // module operations again.
        link->Prot()->Pause(false);
        // One image to one address was given, so only the first outcome counts. No outcome at all
        // means the programmer never reached that address.
        if (outcomes.empty() || !outcomes.front().Failure.empty())
            return ctx.Fail(command + ": bank 1 not written (" +
                            (outcomes.empty() ? std::string("not reached") : outcomes.front().Failure) + ")");

        // The controller now runs its application. Bank 1's reported size and checksum must equal
        // the compiled file's, or the write counts as failed.
        images.SelectImage(1);
        if (!RunOperation(ctx, command, images, &TOxKestImageModule::ReadImageInformation)) return;
        const TKestImageInfo info = images.Snapshot();
        if (info.ImageSize != compiled.size())
            return ctx.Fail(command + ": bank 1 reports " + Number(info.ImageSize) +
                            " bytes after the write, the file " + Number(compiled.size()));
        if (info.ImageChecksum != checksum)
            return ctx.Fail(command + ": bank 1 reports checksum " + HexDigits(info.ImageChecksum, 8) +
                            " after the write, the file " + HexDigits(checksum, 8));
        std::printf("bank 1: %zu bytes at 0x%08X (%s), checksum %s\n", compiled.size(), offset, row.ModelName,
                    HexDigits(checksum, 8).c_str());
    });
}

// Registers "screen". Its output file path is kept in shared storage, like the options of the
// other commands.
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
        // The information request precedes the screen read. The snapshot's Width and Height then
        // bound the pixel loop and the picture size.
        if (!RunOperation(ctx, command, display, &TOxKestDisplayModule::Information)) return;
        {
            TerminalProgress progress(display);
            if (!RunOperation(ctx, command, display, &TOxKestDisplayModule::ReadScreen)) return;
        }
        const TKestDisplayData data = display.Snapshot();
        // A zero width or height fails the command, so no empty picture is written.
        if (data.Width == 0 || data.Height == 0) return ctx.Fail(command + ": the display reports no pixels");
        TTrueColourPicture picture(data.Width, data.Height);
        // Every pixel is mapped through PixelColour row by row. The loop relies on Lines holding
        // Height rows of at least Width values each.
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

// Registers info, mode, records and touch. Each keeps its own shared option storage, captured by
// its callback.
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
        // Each field carries a text label, a JSON key, and the value for text and for JSON. The
        // bank rows below omit the key because they appear only in text mode.
        std::vector<OutputField> fields = {{"Width", "width", Number(data.Width), Number(data.Width)},
                                           {"Height", "height", Number(data.Height), Number(data.Height)},
                                           {"Third value", "third", Number(data.Third), Number(data.Third)}};
        TOxKestImageModule& images = device.KestImage();
        // Unlike RequireKest, a controller without resource images is not a failure here. Info
        // then lists the display without banks.
        if (!RunOperation(ctx, command, images, [&] { return images.Presence(); })) return;
        if (images.Present()) {
            std::vector<std::string> banks;
            // All four banks are selected and read in turn. A failed read of any bank ends the
            // command before anything is printed.
            for (uint8_t bank = 0; bank < 4; ++bank) {
                images.SelectImage(bank);
                if (!RunOperation(ctx, command, images, &TOxKestImageModule::ReadImageInformation)) return;
                const TKestImageInfo i = images.Snapshot();
                // Text mode gets one row per bank. The JSON objects are collected in either mode
                // but are printed only as the "banks" array added after the loop.
                if (!*json)
                    fields.push_back(
                        {"Bank " + Number(bank), "",
                         Number(i.ImageSize) + " bytes, checksum " + HexDigits(i.ImageChecksum, 8)});
                banks.push_back(JsonObject({{"", "bank", Number(bank), Number(bank)},
                                            {"", "size", Number(i.ImageSize), Number(i.ImageSize)},
                                            {"", "checksum", HexDigits(i.ImageChecksum, 8)}}));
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
        // The byte is stored first, and the SetMode operation sends it; reversing the two would
        // send the previous value.
        display.SetModeByte(static_cast<uint8_t>(*mode));
        if (!RunOperation(ctx, "display mode", display, &TOxKestDisplayModule::SetMode)) return;
        std::printf("ok\n");
    });

    auto request = std::make_shared<int>(0);
    auto recordsJson = std::make_shared<bool>(false);
    auto* records = display.add_subcommand("records", "Read the draw records the display reports");
    // Optional: without --request the byte stays 0.
    records->add_option("--request", *request, "The record request byte")->check(CLI::Range(0, 255));
    records->add_flag("--json", *recordsJson, "Print JSON");
    records->callback([&ctx, request, recordsJson] {
        TLink* link = ctx.Link();
        if (!link) return;
        TOxSbcDevice device(link->Address(), link->Prot());
        TOxKestDisplayModule& display = device.KestDisplay();
        if (!RequireKest(ctx, "display records", display, "graphic display")) return;
        // The request byte is stored before ReadRecords, which is what sends it.
        display.SetRecordRequest(static_cast<uint8_t>(*request));
        if (!RunOperation(ctx, "display records", display, &TOxKestDisplayModule::ReadRecords)) return;
        const TKestDisplayData data = display.Snapshot();
        std::vector<std::string> lines;
        // Records are fixed 16-byte slices of one buffer; record 2, for example, spans bytes 32 to
        // 47. RecordCount must not exceed the buffer's size divided by 16.
        for (size_t i = 0; i < data.RecordCount; ++i)
            lines.push_back(HexBytes(std::span<const uint8_t>(data.Records.data() + 16 * i, 16)));
        if (*recordsJson) {
            std::vector<std::string> quoted;
            // Each hex line is wrapped in quotes so the array holds JSON strings.
            for (const auto& l : lines) quoted.push_back("\"" + l + "\"");
            PrintFields({{"Count", "count", Number(data.RecordCount), Number(data.RecordCount)},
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
    // The 0 to 65535 range keeps the uint16_t casts below from wrapping.
    touch->add_option("X", *x, "Pixels from the left")->required()->check(CLI::Range(0, 65535));
    touch->add_option("Y", *y, "Pixels from the top")->required()->check(CLI::Range(0, 65535));
    touch->callback([&ctx, x, y] {
        TLink* link = ctx.Link();
        if (!link) return;
        TOxSbcDevice device(link->Address(), link->Prot());
        TOxKestDisplayModule& display = device.KestDisplay();
        if (!RequireKest(ctx, "display touch", display, "graphic display")) return;
        // The position is stored before the Touch operation, which sends it.
        display.SetTouch(static_cast<uint16_t>(*x), static_cast<uint16_t>(*y));
        if (!RunOperation(ctx, "display touch", display, &TOxKestDisplayModule::Touch)) return;
        std::printf("ok\n");
    });
}

}  // namespace

void AddDisplayCommands(CLI::App& app, CliContext& ctx) {
    auto* display =
        app.add_subcommand("display", "The graphic display: resource files and the controller's display");
    // require_subcommand(1) makes the group demand exactly one subcommand, so a bare "display" or
    // "display resource" fails in parsing.
    display->require_subcommand(1);
    auto* resource = display->add_subcommand("resource", "Display resource files and the controller's banks");
    resource->require_subcommand(1);
    // The file commands are registered first, then the two bank commands, under the same
    // "resource" group.
    AddDisplayResourceFileCommands(*resource, ctx);
    AddResourceRead(*resource, ctx);
    AddResourceWrite(*resource, ctx);
    AddScreen(*display, ctx);
    AddDisplayOperations(*display, ctx);
}

}  // namespace ryvorn::cli
