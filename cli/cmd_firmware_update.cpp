// SPDX-License-Identifier: MIT
// "firmware update": a firmware package, or one binary image, written into the flash of
// one or more controllers by the flash programmer, each controller checked afterwards.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/directories.h"
#include "app/main_config.h"
#include "base/hex_text.h"
#include "base/ipv4_text.h"
#include "base/program_directory.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/firmware_package.h"
#include "cli/flash_run.h"
#include "cli/input_file.h"
#include "firmware/file_names.h"
#include "firmware/flash_prog.h"
#include "link/link_settings.h"

namespace ryvorn::cli {

namespace {

// Filled by CLI11 through the shared pointer of AddFirmwareUpdateCommand. Offset, Processor,
// Checksum, NoChecksum and NoStart shape a single binary image only; a package's images take their
// values from the package itself.
struct UpdateOptions {
    std::string File;
    std::string Devices;
    std::string Offset;  // empty: the update window's kept offset
    // Parsed by ParseProcessor, which also takes the digits 0, 1 and 2.
    std::string Processor = "ARM7";
    // With neither Checksum nor NoChecksum set, the window's kept checksum option stands;
    // RunUpdate applies NoChecksum after Checksum, so NoChecksum would win if both were set.
    bool Checksum = false;
    bool NoChecksum = false;
    // Inverted into the image's start flag: the application is started unless this is set.
    bool NoStart = false;
    bool Json = false;
};

// A single image goes where the update window would put it: the offset and checksum option
// it keeps in Config.ini ([Firmware-update]), their defaults when it keeps none.
bool WindowDefaults(CliContext& ctx, std::uint32_t& offset, bool& checksum) {
    // A fresh config is loaded on each call; its messages go to stderr as "ryvorn-cli: ...".
    TMainConfig config;
    config.OnMessage = [](const std::string& m) { std::fprintf(stderr, "ryvorn-cli: %s\n", m.c_str()); };
    // A load that throws becomes ctx.Fail and false, so RunUpdate returns before the link is
    // opened or anything is written.
    try {
        config.Load(TDirectories(ExecutableDirectory()).ConfigFile());
    } catch (const std::exception& e) {
        ctx.Fail("firmware update: " + std::string(e.what()));
        return false;
    }
    // Both values come from the update window's section of the config, so a single image goes
    // where the window would put it.
    offset = config.Update().FlashOffset();
    checksum = config.Update().ChecksumActive();
    return true;
}

// The index is zero-based and printed one-based. The offset is eight hex digits after "$": offset
// 2097152 gives "$00200000". Gateway port and id code are appended only when nonzero, the start
// note only when the image starts the target.
std::string ImageLine(std::size_t index, const TFlashImage& image) {
    return "Image " + std::to_string(index + 1) + ": " + image.File + " at $" + HexDigits(image.Offset, 8) +
           ", " + ProcessorName(image.Processor) + ", checksum " + (image.Checksum ? "on" : "off") +
           (image.GatewayPort ? ", gateway port " + std::to_string(image.GatewayPort) : std::string()) +
           (image.HardwareId ? ", for id code " + HexDigits(image.HardwareId, 4) : std::string()) +
           (image.StartTarget ? ", then the application started" : std::string());
}

// Two forms. With a device result, each image gets its write result; without one, its processor
// and checksum setting. A device result holding fewer images than the list yields a
// value-initialized result for the rest, and a missing Reason reads "not reached".
std::string ImagesJson(const std::vector<TFlashImage>& images, const TFlashDeviceResult* device) {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::vector<OutputField> fields{{"", "file", images[i].File},
                                        {"", "offset", "$" + HexDigits(images[i].Offset, 8)}};
        if (device) {
            const TFlashImageResult r = i < device->Images.size() ? device->Images[i] : TFlashImageResult{};
            fields.emplace_back("", "written", "", r.Written ? "true" : "false");
            if (!r.Written) fields.emplace_back("", "reason", r.Reason.empty() ? "not reached" : r.Reason);
        } else {
            fields.emplace_back("", "processor", ProcessorName(images[i].Processor));
            fields.emplace_back("", "checksum", "", images[i].Checksum ? "true" : "false");
        }
        list.push_back(JsonObject(fields));
    }
    return JsonArray(list);
}

// A failure replaces the "updated" line. Otherwise the line counts the images written out of those
// listed, and notes the application answering when the outcome is marked checked. The boot-loader
// note and each left-out image are printed in either case.
void PrintOutcome(const FlashRunOutcome& o, const std::vector<TFlashImage>& images) {
    const TFlashDeviceResult& d = o.Device;
    const std::string who = "Device " + LinkAddressText(o.Address);
    if (!o.Failure.empty())
        std::printf("%s: not updated: %s\n", who.c_str(), o.Failure.c_str());
    else
        std::printf("%s: updated (%d of %zu image(s) %s%s)\n", who.c_str(), d.ImagesWritten, images.size(),
                    NotReadBack, o.Checked ? "; its application answers again" : "");
    if (d.FoundInBootLoader) std::printf("%s: was found running its boot loader\n", who.c_str());
    // Bounded by both sizes, so a device result longer or shorter than the image list is never
    // indexed past its end.
    for (std::size_t i = 0; i < d.Images.size() && i < images.size(); ++i)
        if (d.Images[i].LeftOut)
            std::printf("%s: image %zu left out: %s\n", who.c_str(), i + 1, d.Images[i].Reason.c_str());
}

// "verified" is always false and "verification" says NotReadBack once something was written, else
// "nothing written". The id is null when the controller's id code was not read.
std::string OutcomeJson(const FlashRunOutcome& o, const std::vector<TFlashImage>& images) {
    const TFlashDeviceResult& d = o.Device;
    return JsonObject(
        {{"", "address", LinkAddressText(o.Address)},
         {"", "id", d.IdKnown ? HexDigits(d.IdCode, 4) : std::string(), d.IdKnown ? "" : "null"},
         {"", "boot_loader_found", "", d.FoundInBootLoader ? "true" : "false"},
         {"", "updated", "", o.Failure.empty() ? "true" : "false"},
         {"", "reason", o.Failure},
         {"", "images", "", ImagesJson(images, &d)},
         {"", "verified", "", "false"},
         {"", "verification", d.ImagesWritten > 0 ? NotReadBack : "nothing written"},
         {"", "application_answers", "", o.Checked ? "true" : "false"}});
}

// The controllers of --devices: station numbers on serial links, IPv4 addresses on UDP;
// without it, the link's own controller.
bool ParseDevices(const CliContext& ctx, const TLink& link, const std::string& list,
                  std::vector<int32_t>& out, std::string& error) {
    // Without --devices the one controller is the link's own address. Addresses are appended to
    // out; it is not cleared first.
    if (list.empty()) {
        out.push_back(link.Address());
        return true;
    }
    // Items are split at commas: "1,,2" gives an empty item that is refused, while "1," gives only
    // "1", because getline yields nothing after a final comma.
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        if (ctx.Settings.Type == LinkSettings::Layer::Udp) {
            const std::optional<uint32_t> address = ParseIpv4(item);
            if (!address || *address == 0) {
                error = "'" + item + "' is not an IPv4 address";
                return false;
            }
            out.push_back(static_cast<int32_t>(*address));
        } else {
            char* end = nullptr;
            // Base 10. "12a" is refused through end, and 256 by the range check. The empty test is
            // needed because strtol returns 0 for "" with end already at '\0', which would pass as
            // station 0.
            const long station = std::strtol(item.c_str(), &end, 10);
            if (item.empty() || *end != '\0' || station < 0 || station > 255) {
                error = "'" + item + "' is not a station number (0-255)";
                return false;
            }
            out.push_back(static_cast<int32_t>(station));
        }
    }
    if (out.empty()) error = "no controller given";
    return !out.empty();
}

// "0", "1" and "2" are taken as processor indexes directly, so "3" falls through to
// ProcessorIndex. "CORTEX M3" and "cortex" are mapped to "CORTEX-M3". Any name ProcessorIndex does
// not know gives prNone and false.
bool ParseProcessor(const std::string& text, int& processor) {
    if (text == "0" || text == "1" || text == "2") {
        processor = text[0] - '0';
        return true;
    }
    processor = ProcessorIndex(text == "CORTEX M3" || text == "cortex" ? "CORTEX-M3" : text);
    return processor != prNone;
}

// The order is: check the file, build the image list, print it, open the link, parse the
// controllers, run the programmer, then report. Everything that can fail on input alone fails
// before the link is opened.
void RunUpdate(CliContext& ctx, const UpdateOptions& o) {
    if (!CheckInputFile(ctx, "firmware update", o.File)) return;
    // A package is recognised by its extension alone; any other file is one binary image.
    const bool package = HasExtension(o.File, ".QIP") || HasExtension(o.File, ".QII");
    std::string failure;
    // Constructed even for a single image, with an empty path. Its failure text is examined only
    // in the package branch.
    OpenedPackage opened(package ? o.File : std::string(), failure);
    std::vector<TFlashImage> images;
    TOxUpdateManager* manager = package ? &opened.Manager() : nullptr;
    if (package) {
        if (!failure.empty()) return ctx.Fail("firmware update: " + failure);
        // Versions above 1 are refused before any image is listed.
        if (manager->Version > 1)
            return ctx.Fail("firmware update: firmware package " + o.File + " has format version " +
                            std::to_string(manager->Version) + "; this program reads versions up to 1");
        if (manager->Count() == 0) return ctx.Fail("firmware update: " + o.File + " lists no image");
        for (int i = 0; i < manager->Count(); ++i) {
            const TOxUpdateAction& a = manager->Action(i);
            // Only the last action is flagged to start the target, so the application is started
            // once, after the final image.
            images.push_back({a.ImagePath(), a.Processor, a.HardwareId(), i + 1 == manager->Count(),
                              a.Checksum, a.GatewayPort, a.Offset});
        }
    } else {
        uint32_t offset = 0;
        bool checksum = false;
        int processor = 0;
        // The window's offset and checksum are loaded first and then overridden by --offset,
        // --checksum and --no-checksum, so the explicit options must come after this call.
        if (!WindowDefaults(ctx, offset, checksum)) return;
        // An offset that does not parse is a usage error, exit status 2.
        if (!o.Offset.empty() && !ParseFlashOffset(o.Offset, offset))
            return ctx.Fail("firmware update: --offset " + o.Offset + " is not a 32-bit number", 2);
        if (o.Checksum) checksum = true;
        if (o.NoChecksum) checksum = false;
        if (!ParseProcessor(o.Processor, processor))
            return ctx.Fail("firmware update: --processor takes H8, ARM7 or CORTEX-M3 (or 0, 1, 2)", 2);
        // Intel HEX is refused as a single image, and only after the offset and processor have
        // been checked.
        if (HasExtension(o.File, ".HEX"))
            return ctx.Fail(
                "firmware update: " + o.File +
                    " is an Intel HEX file: convert it with firmware hex2bin or list it in a package",
                2);
        // Hardware id and gateway port 0 are left out of ImageLine.
        images.push_back({o.File, processor, 0, !o.NoStart, checksum, 0, offset});
    }
    // What is about to be written, before a byte of it is.
    if (!o.Json)
        for (std::size_t i = 0; i < images.size(); ++i) std::printf("%s\n", ImageLine(i, images[i]).c_str());
    // The listing is flushed before the link is opened and the programmer's status goes to stderr,
    // so the two keep their order on a shared terminal.
    std::fflush(stdout);

    TLink* link = ctx.Link();
    if (!link) return;
    std::vector<int32_t> addresses;
    std::string error;
    // A bad --devices list is a usage error, exit status 2, raised before anything is written.
    if (!ParseDevices(ctx, *link, o.Devices, addresses, error))
        return ctx.Fail("firmware update: --devices: " + error, 2);
    // Both stay empty for a single image. For a package the check captures a pointer into opened,
    // which lives until RunUpdate returns and so outlasts RunFlashProgrammer.
    std::function<bool(uint16_t)> idCheck;
    std::vector<std::uint32_t> packageIds;
    if (manager) {
        idCheck = [manager](uint16_t id) { return manager->AllowsId(id); };
        packageIds = manager->FilterIds();
    }
    std::vector<FlashRunOutcome> outcomes;
    // On false the programmer has already reported; nothing more is printed.
    if (!RunFlashProgrammer(ctx, "firmware update", *link, images, addresses, idCheck, outcomes,
                            std::move(packageIds)))
        return;
    std::string failed;
    std::vector<std::string> controllers;
    // Each failure adds "address: reason", joined by "; ", for the summary line.
    for (const FlashRunOutcome& outcome : outcomes) {
        if (o.Json)
            controllers.push_back(OutcomeJson(outcome, images));
        else
            PrintOutcome(outcome, images);
        if (!outcome.Failure.empty())
            failed +=
                (failed.empty() ? "" : "; ") + LinkAddressText(outcome.Address) + ": " + outcome.Failure;
    }
    // The JSON object is printed even when some controllers failed; the exit status carries the
    // failure.
    if (o.Json)
        PrintFields({{"", "file", o.File},
                     {"", "images", "", ImagesJson(images, nullptr)},
                     {"", "controllers", "", JsonArray(controllers)}},
                    true);
    if (!failed.empty()) {
        // For example, three addresses with one failing give "1 of 3 controller(s) not updated
        // (...)".
        std::size_t notUpdated = 0;
        for (const FlashRunOutcome& outcome : outcomes) notUpdated += outcome.Failure.empty() ? 0 : 1;
        ctx.Fail("firmware update: " + std::to_string(notUpdated) + " of " +
                 std::to_string(addresses.size()) + " controller(s) not updated (" + failed + ")");
    }
}

}  // namespace

// The options live in a shared pointer captured by the callback, so they outlast this function.
// ctx is captured by reference and must outlive the parsed app.
void AddFirmwareUpdateCommand(CLI::App& firmware, CliContext& ctx) {
    auto o = std::make_shared<UpdateOptions>();
    auto* update = firmware.add_subcommand("update", "Write a firmware package or image into controllers");
    update->footer(
        "PACKAGE is a firmware package (.QIP) or an image-information file (.QII): its images are\n"
        "written in order, HEX images page by page. Before the first request every image is read\n"
        "and checked; before a controller's boot loader is started its id code is read and held\n"
        "against the package's filter and each image's hardware id (a controller no image is for\n"
        "is left as it is); before its first byte is written every image is laid over its flash.\n"
        "A controller found running its boot loader (an earlier update broke off) is updated\n"
        "again. Any other file is one binary image written at --offset for --processor (H8, ARM7\n"
        "or CORTEX-M3; default ARM7), the application started unless --no-start; the offset and\n"
        "checksum option default to the update window's (Config.ini [Firmware-update]: $00001000\n"
        "and on when it keeps none). The images are printed before the run.\n"
        "--devices lists the controllers (station numbers on a serial link, IPv4 addresses on\n"
        "UDP; default the link's own). Status changes go to stderr. The boot loaders have no read\n"
        "command: what they hold is \"written; not verified by read-back\". The exit status is 0\n"
        "only when every controller was updated and, where its application was started, answers\n"
        "as its application with its earlier id code. --json: one object with the images and,\n"
        "per controller, its id code, each image written or left out with its reason, verified.\n"
        "Example: ryvorn-cli --udp 192.168.0.100 firmware update kest.QIP --devices "
        "192.168.0.100,192.168.0.101");
    update->add_option("PACKAGE", o->File, "The .QIP or .QII package, or a binary image")->required();
    update->add_option("--devices", o->Devices, "Controllers, separated by commas");
    update->add_option("--offset", o->Offset,
                       "Flash offset of a single image (decimal, 0x or $ hexadecimal)");
    update->add_option("--processor", o->Processor, "Processor of a single image: H8, ARM7, CORTEX-M3");
    auto* on =
        update->add_flag("--checksum", o->Checksum, "Add the checksum the processor expects (single image)");
    // excludes makes CLI11 refuse --checksum and --no-checksum given together.
    update->add_flag("--no-checksum", o->NoChecksum, "Add no checksum (single image)")->excludes(on);
    update->add_flag("--no-start", o->NoStart, "Leave the boot loader running after a single image");
    update->add_flag("--json", o->Json, "Print one JSON object");
    update->callback([&ctx, o] { RunUpdate(ctx, *o); });
}

}  // namespace ryvorn::cli
