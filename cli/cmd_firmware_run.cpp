// SPDX-License-Identifier: MIT
// "firmware run": the update window without its window. The settings of the window are
// restored from Config.ini and saved back, the parameter lines applied, the output pane's
// lines printed, and with "+U" the update run, its progress on stderr.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/directories.h"
#include "app/main_config.h"
#include "app/update_window_settings.h"
#include "base/program_directory.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "device/main_thread_invoker.h"
#include "firmware/update_window.h"
#include "link/base_protocol.h"

namespace ryvorn::cli {

namespace {

using namespace std::chrono_literals;

struct RunOptions {
    std::vector<std::string> Parameters;
    bool Json = false;
};

const char* LevelName(int level) {
    return level == ulError ? "error" : level == ulStatus ? "status" : "info";
}

// The address the window would be opened with: the device of the link.
std::string WindowAddressText(const CliContext& ctx) {
    if (ctx.Settings.Type == LinkSettings::Layer::Udp) return ctx.Settings.UdpHost;
    return std::to_string(ctx.Settings.BusAddress);
}

void PrintLines(const std::vector<TUpdateLogLine>& lines, bool json) {
    for (const TUpdateLogLine& line : lines) {
        if (json)
            PrintFields({{"", "level", "", std::to_string(line.Level)},
                         {"", "kind", LevelName(line.Level)},
                         {"", "text", line.Text}},
                        true);
        else
            std::printf("%-6s %s\n", LevelName(line.Level), line.Text.c_str());
    }
}

void Run(CliContext& ctx, const RunOptions& o) {
    const TDirectories directories(ExecutableDirectory());
    const std::string configFile = directories.ConfigFile();
    TMainConfig config;
    config.OnMessage = [](const std::string& m) { std::fprintf(stderr, "ryvorn-cli: %s\n", m.c_str()); };
    try {
        config.Load(configFile);
    } catch (const std::exception& e) {
        return ctx.Fail("firmware run: " + std::string(e.what()));
    }

    // Only a run needs the link; parameters alone are applied without one.
    bool autoStart = false;
    for (const std::string& line : o.Parameters)
        autoStart |= ParseUpdateParameter(line).Kind == TUpdateParameterKind::AutoStart;
    TBaseProtocol* protocol = nullptr;
    TLink* link = nullptr;
    if (autoStart && (ctx.SerialGiven || ctx.UdpGiven)) {
        link = ctx.Link();
        if (!link) return;
        // The programmer talks to the protocol directly: the protocol thread must keep off it.
        if (!link->Prot()->Pause(true, 10s))
            return ctx.Fail("firmware run: the protocol thread did not pause");
        protocol = link->Prot()->Protocol();
    }

    TQueueInvoker invoker;
    bool closed = false;
    std::vector<std::string> errors;
    TUpdateWindowHooks hooks;
    hooks.ShowError = [&errors](const std::string& m) { errors.push_back(m); };
    hooks.Close = [&closed] { closed = true; };
    // The link's controller stands in for an empty kept device list only: a command line
    // keeps the list of the window's last session unless ADDR= names another.
    const bool listKept = !config.Update().Devices().empty();
    TUpdateWindowCore core(protocol,
                           (ctx.SerialGiven || ctx.UdpGiven) && !listKept ? WindowAddressText(ctx) : "",
                           invoker, hooks);
    core.Restore(ToUpdateWindowSettings(config.Update()));
    size_t illegal = 0;
    for (const std::string& line : o.Parameters) illegal += core.ApplyParameter(line) ? 0 : 1;

    const bool terminal = ::isatty(STDERR_FILENO);
    bool ran = false;
    if (core.AutoStart()) {
        if (!protocol) {
            core.Log().Add(ulError, "No link given for the update: --serial PATH or --udp IPV4");
        } else {
            // The window's 100 ms timer, until the run it started has ended.
            for (;;) {
                core.Tick();
                for (const TUpdateLogLine& line : core.Log().Drain())
                    if (terminal || line.Level != ulInfo)
                        std::fprintf(stderr, "%s%s\n", terminal ? "\r\033[K" : "", line.Text.c_str());
                if (!core.AutoStart() && !core.Running()) break;
                if (terminal && core.CurrentRow() >= 0) {
                    const TUpdateDevice& d = core.Devices().At(core.CurrentRow());
                    std::fprintf(stderr, "\r\033[K%s: %s", d.Address.c_str(), d.StateText.c_str());
                }
                invoker.WaitServing([] { return false; }, std::chrono::steady_clock::now() + 100ms);
            }
            if (terminal) std::fputs("\r\033[K", stderr);
            // A package is opened after the start: its run may still have been refused.
            ran = core.RunStarted();
        }
    }
    core.Log().Drain();
    PrintLines(core.Log().Lines(), o.Json);

    FromUpdateWindowSettings(core.Save(), config.Update());
    try {
        config.Save(configFile);
    } catch (const std::exception& e) {
        ctx.Fail("firmware run: the settings were not saved: " + std::string(e.what()));
    }
    if (link) link->Prot()->Pause(false);

    if (illegal > 0) return ctx.Fail("firmware run: " + std::to_string(illegal) + " parameter(s) not taken");
    if (!autoStart) return;
    if (!ran)
        return ctx.Fail("firmware run: " +
                        (errors.empty() ? std::string("no update started") : errors.front()));
    std::string failed;
    int checked = 0;
    for (int row = 0; row < core.Devices().Count(); ++row) {
        const TUpdateDevice& d = core.Devices().At(row);
        if (!d.Checked) continue;
        ++checked;
        if (d.State != udsUpdated) failed += (failed.empty() ? "" : "; ") + d.Address + ": " + d.StateText;
    }
    if (!failed.empty()) ctx.Fail("firmware run: not every device was updated (" + failed + ")");
}

}  // namespace

void AddFirmwareRunCommand(CLI::App& firmware, CliContext& ctx) {
    auto o = std::make_shared<RunOptions>();
    auto* run =
        firmware.add_subcommand("run", "Drive the firmware update window's work by its parameter lines");
    run->footer(
        "PARAM is a parameter line of the update window, applied in order:\n"
        "  FILE=path  the package (.QIP, .QII) or binary image to write\n"
        "  ADDR=addr  the one controller to update (station number, or IPv4 address on UDP)\n"
        "  OFF=n      flash offset of a single image (decimal, or hexadecimal after $)\n"
        "  PROC=n     processor of a single image: 0 H8, 1 ARM7, 2 CORTEX-M3\n"
        "  +U         run the update      +E  close when done (implied here)\n"
        "  +C, -C     checksum on, off    +R, -R  start the target after a single image on, off\n"
        "The window's settings (file, offset, options, device list) are restored from Config.ini\n"
        "first (an empty device list is the link's controller) and saved back afterwards. The output pane's "
        "lines are printed with their level\n"
        "(info, status, error; --json: one object per line); with +U the run's progress goes to\n"
        "stderr. Exit status 0 only when every parameter was taken and, with +U, every checked\n"
        "device ended \"Updated\".\n"
        "Example: ryvorn-cli --udp 192.168.0.100 firmware run FILE=res.bin ADDR=192.168.0.100 "
        "OFF=2097152 PROC=1 +U -C +E");
    // The lines are taken as they stand, "-C" and "-R" among them: main passes everything
    // after "firmware run" as PARAM (ProtectParameterLines), so --json is picked out here.
    run->add_option("PARAM", o->Parameters, "Parameter lines (and --json)")->required();
    run->callback([&ctx, o] {
        std::vector<std::string> lines;
        for (const std::string& p : o->Parameters) {
            if (p == "--json")
                o->Json = true;
            else
                lines.push_back(p);
        }
        o->Parameters = lines;
        if (o->Parameters.empty()) return ctx.Fail("firmware run: no PARAM given", 2);
        Run(ctx, *o);
    });
}

}  // namespace ryvorn::cli
