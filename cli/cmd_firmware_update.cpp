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

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/firmware_package.h"
#include "cli/flash_run.h"
#include "firmware/file_names.h"
#include "firmware/flash_prog.h"
#include "link/ip_address.h"

namespace ryvorn::cli {

namespace {

struct UpdateOptions {
    std::string File;
    std::string Devices;
    std::string Offset = "0x4000";
    std::string Processor = "ARM7";
    bool Checksum = false;
    bool NoStart = false;
};

// The controllers of --devices: station numbers on serial links, IPv4 addresses on UDP;
// without it, the link's own controller.
bool ParseDevices(const CliContext& ctx, const TLink& link, const std::string& list,
                  std::vector<int32_t>& out, std::string& error) {
    if (list.empty()) {
        out.push_back(link.Address());
        return true;
    }
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        if (ctx.Settings.Type == LinkSettings::Layer::Udp) {
            const uint32_t address = StringToAddress(item);
            if (address == 0 || AddressToString(address) != item) {
                error = "'" + item + "' is not an IPv4 address";
                return false;
            }
            out.push_back(static_cast<int32_t>(address));
        } else {
            char* end = nullptr;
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

bool ParseProcessor(const std::string& text, int& processor) {
    if (text == "0" || text == "1" || text == "2") {
        processor = text[0] - '0';
        return true;
    }
    processor = ProcessorIndex(text == "CORTEX M3" || text == "cortex" ? "CORTEX-M3" : text);
    return processor != prNone;
}

void RunUpdate(CliContext& ctx, const UpdateOptions& o) {
    const bool package = HasExtension(o.File, ".QIP") || HasExtension(o.File, ".QII");
    std::string failure;
    OpenedPackage opened(package ? o.File : std::string(), failure);
    std::vector<TFlashImage> images;
    TOxUpdateManager* manager = package ? &opened.Manager() : nullptr;
    if (package) {
        if (!failure.empty()) return ctx.Fail("firmware update: " + failure);
        if (manager->Version > 1)
            return ctx.Fail("firmware update: firmware package " + o.File + " has format version " +
                            std::to_string(manager->Version) + "; this program reads versions up to 1");
        for (const std::string& notice : manager->Notices())
            if (notice.rfind("Expect addr", 0) == 0)
                return ctx.Fail("firmware update: a HEX image of " + o.File +
                                " has gaps its pages would close (" + notice + ")");
        if (manager->Count() == 0) return ctx.Fail("firmware update: " + o.File + " lists no image");
        for (int i = 0; i < manager->Count(); ++i) {
            const TOxUpdateAction& a = manager->Action(i);
            images.push_back({a.ImagePath(), a.Processor, a.HardwareId(), i + 1 == manager->Count(),
                              a.Checksum, a.GatewayPort, a.Offset});
        }
    } else {
        uint32_t offset = 0;
        int processor = 0;
        if (!ParseFlashOffset(o.Offset, offset))
            return ctx.Fail("firmware update: --offset " + o.Offset + " is not a 32-bit number", 2);
        if (!ParseProcessor(o.Processor, processor))
            return ctx.Fail("firmware update: --processor takes H8, ARM7 or CORTEX-M3 (or 0, 1, 2)", 2);
        if (HasExtension(o.File, ".HEX"))
            return ctx.Fail(
                "firmware update: " + o.File +
                    " is an Intel HEX file: convert it with firmware hex2bin or list it in a package",
                2);
        images.push_back({o.File, processor, 0, !o.NoStart, o.Checksum, 0, offset});
    }

    TLink* link = ctx.Link();
    if (!link) return;
    std::vector<int32_t> addresses;
    std::string error;
    if (!ParseDevices(ctx, *link, o.Devices, addresses, error))
        return ctx.Fail("firmware update: --devices: " + error, 2);
    std::function<bool(uint16_t)> idCheck;
    if (manager) idCheck = [manager](uint16_t id) { return manager->AllowsId(id); };
    std::vector<FlashRunOutcome> outcomes;
    if (!RunFlashProgrammer(ctx, "firmware update", *link, images, addresses, idCheck, outcomes)) return;
    std::string failed;
    int updated = 0;
    for (const FlashRunOutcome& outcome : outcomes) {
        if (outcome.Failure.empty()) {
            ++updated;
            std::printf("Device %s: updated\n", FlashAddressText(outcome.Address).c_str());
        } else {
            failed +=
                (failed.empty() ? "" : "; ") + FlashAddressText(outcome.Address) + ": " + outcome.Failure;
        }
    }
    if (!failed.empty())
        ctx.Fail("firmware update: " + std::to_string(addresses.size() - static_cast<size_t>(updated)) +
                 " of " + std::to_string(addresses.size()) + " controller(s) not updated (" + failed + ")");
}

}  // namespace

void AddFirmwareUpdateCommand(CLI::App& firmware, CliContext& ctx) {
    auto o = std::make_shared<UpdateOptions>();
    auto* update = firmware.add_subcommand("update", "Write a firmware package or image into controllers");
    update->footer(
        "PACKAGE is a firmware package (.QIP) or an image-information file (.QII): its images are\n"
        "written in order, HEX images page by page, the package's id-code filter checked against\n"
        "the first controller, each image's own hardware id against each controller, and the\n"
        "application started after the last image. Any other file is one binary image written at\n"
        "--offset (default 0x4000) for --processor (H8, ARM7 or CORTEX-M3; default ARM7), with\n"
        "--checksum, and the application started unless --no-start.\n"
        "--devices lists the controllers (station numbers on a serial link, IPv4 addresses on\n"
        "UDP; default the link's own). Status changes go to stderr. The exit status is 0 only when\n"
        "every controller was updated and, where its application was started, answers as its\n"
        "application with its earlier id code; with --no-start nothing is checked after writing.\n"
        "Example: ryvorn-cli --udp 192.168.0.100 firmware update kest.QIP --devices "
        "192.168.0.100,192.168.0.101");
    update->add_option("PACKAGE", o->File, "The .QIP or .QII package, or a binary image")->required();
    update->add_option("--devices", o->Devices, "Controllers, separated by commas");
    update->add_option("--offset", o->Offset,
                       "Flash offset of a single image (decimal, 0x or $ hexadecimal)");
    update->add_option("--processor", o->Processor, "Processor of a single image: H8, ARM7, CORTEX-M3");
    update->add_flag("--checksum", o->Checksum, "Add the checksum the processor expects (single image)");
    update->add_flag("--no-start", o->NoStart, "Leave the boot loader running after a single image");
    update->callback([&ctx, o] { RunUpdate(ctx, *o); });
}

}  // namespace ryvorn::cli
