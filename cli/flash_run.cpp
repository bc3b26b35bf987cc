// SPDX-License-Identifier: MIT
#include "cli/flash_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/hex_text.h"
#include "cli/cli_context.h"
#include "device/basic_commands.h"
#include "device/main_thread_invoker.h"
#include "link/base_protocol.h"
#include "link/link_settings.h"

namespace ryvorn::cli {

namespace {

using namespace std::chrono_literals;

// After the run: a controller whose target was started answers as its application
// (start target not acknowledged with 0x55) with the id code it had before. The
// application may take a while to come up: it is polled as the programmer polls it.
std::string Verify(TBaseProtocol& protocol, const TFlashDeviceResult& device, const TFlashTimings& timings) {
    protocol.SetAddress(device.Address);
    const TTargetAnswer answer =
        WaitForApplication(protocol, timings, nullptr, [](std::chrono::milliseconds d) {
            // Each wait lasts at least 100 ms, whatever delay is asked: a 20 ms delay becomes 100
            // ms. Returning true keeps the polling going.
            std::this_thread::sleep_for(std::max<std::chrono::milliseconds>(d, 100ms));  // no tight loop
            return true;
        });
    if (answer == TTargetAnswer::None) return "does not answer after the update";
    if (answer == TTargetAnswer::BootLoader) return "still runs its boot loader";
    uint16_t id = 0;
    if (!OxId(protocol, id)) return "does not answer its id code after the update";
    // The id is compared only when the programmer learned the earlier one; HexDigits(…, 4) prints
    // both as four hex digits.
    if (device.IdKnown && id != device.IdCode)
        return "answers id code " + HexDigits(id, 4) + " instead of " + HexDigits(device.IdCode, 4);
    // An empty reason means the controller passed.
    return {};
}

}  // namespace

bool RunFlashProgrammer(CliContext& ctx, const std::string& command, TLink& link,
                        const std::vector<TFlashImage>& images, const std::vector<std::int32_t>& addresses,
                        std::function<bool(std::uint16_t)> idCheck, std::vector<FlashRunOutcome>& outcomes,
                        std::vector<std::uint32_t> packageIds) {
    TBaseProtocol& protocol = *link.Prot()->Protocol();
    TQueueInvoker invoker;
    const TFlashTimings timings;
    TFlashProg prog(&protocol, addresses, invoker, timings);
    for (const TFlashImage& image : images) prog.AddImage(image);
    prog.SetPackageIds(std::move(packageIds));
    // Images are checked before the protocol thread is paused, so a refusal leaves the link as it
    // was.
    if (const std::string refusal = prog.CheckImages(); !refusal.empty()) {
        ctx.Fail(command + ": " + refusal + "; nothing was written");
        return false;
    }
    // The programmer talks to the protocol directly: the protocol thread must keep off it.
    if (!link.Prot()->Pause(true, 10s)) {
        ctx.Fail(command + ": the protocol thread did not pause");
        return false;
    }
    // An empty idCheck leaves the programmer's own OnIdCheck as it is.
    if (idCheck) prog.OnIdCheck = std::move(idCheck);
    const bool terminal = ::isatty(STDERR_FILENO);
    std::string lastLine;
    prog.OnStatus = [&](int32_t address, uint8_t code) {
        const std::string text = FlashStatusText(code);
        if (text.empty()) return;
        const std::string line = "Device " + LinkAddressText(address) + ", status: " + text;
        // A status line identical to the previous one is dropped, so a repeated code prints once.
        if (line == lastLine) return;
        lastLine = line;
        // On a terminal, "\r\033[K" returns to the line's start and clears the progress line, so
        // the status replaces it instead of running into it.
        std::fprintf(stderr, "%s%s\n", terminal ? "\r\033[K" : "", line.c_str());
    };
    if (!prog.Start()) {
        ctx.Fail(command + ": the flash programmer did not start");
        return false;
    }
    // Waits in slices ending 200 ms from now until prog.Idle() holds; every slice that ends
    // without it redraws the progress line on a terminal.
    while (!invoker.WaitServing([&] { return prog.Idle(); }, std::chrono::steady_clock::now() + 200ms)) {
        if (!terminal) continue;
        const TFlashStatusRecord s = prog.Status().Snapshot();
        const unsigned percent =
            s.ImageSize ? static_cast<unsigned>(uint64_t{s.BytesWritten} * 100 / s.ImageSize) : 0;
        std::fprintf(stderr, "\r\033[KDevice %d/%d, image %d/%d: %u%%", s.DeviceIndex + 1, s.DeviceCount,
                     std::min(s.ImageIndex + 1, s.ImageCount), s.ImageCount, percent);
    }
    if (terminal) std::fputs("\r\033[K", stderr);
    // A failure of the run as a whole fails the command; per-device failures go into outcomes
    // instead.
    if (const std::string failure = prog.RunFailure(); !failure.empty()) {
        ctx.Fail(command + ": " + failure + "; nothing was written");
        return false;
    }

    const auto results = prog.Results();
    outcomes.clear();
    // There is one outcome per requested address, in the given order, even for an address the
    // programmer never reached.
    for (const int32_t address : addresses) {
        FlashRunOutcome outcome;
        outcome.Address = address;
        const TFlashDeviceResult* device = nullptr;
        // If several results share an address, the last one is used.
        for (const auto& r : results)
            if (r.Address == address) device = &r;
        if (!device) {
            outcome.Failure = "not reached";
        } else {
            outcome.Device = *device;
            // The reason comes from the programmer's Reason first, then from the last status
            // code's text, and otherwise is "failed".
            if (!device->Updated())
                outcome.Failure = !device->Reason.empty() ? device->Reason
                                  : !FlashStatusText(device->LastCode).empty()
                                      ? FlashStatusText(device->LastCode)
                                      : "failed";
            else if (device->StartTargetAsked) {
                outcome.Failure = Verify(protocol, *device, timings);
                outcome.Checked = outcome.Failure.empty();
            }
        }
        outcomes.push_back(std::move(outcome));
    }
    return true;
}

}  // namespace ryvorn::cli
