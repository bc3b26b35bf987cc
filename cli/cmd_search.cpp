// SPDX-License-Identifier: MIT
// The "search" subcommand: the controllers that answer on the link, one device line each.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/firmware_package.h"
#include "cli/input_file.h"
#include "device/device_lines.h"
#include "device/main_thread_invoker.h"
#include "device/udp_search_thread.h"
#include "firmware/update_window.h"
#include "link/ip_address.h"

namespace ryvorn::cli {

namespace {

struct SearchOptions {
    // The defaults cover every node address with a single UDP cycle. An empty Package means no
    // filter is applied.
    std::string Nodes = "0-255";
    int Cycles = 1;
    std::string Package;
};

// "A-B" or a single node "N", 0-255, A not above B.
bool ParseNodes(const std::string& text, uint8_t& first, uint8_t& last) {
    unsigned a = 0, b = 0;
    char dash = 0, rest = 0;
    // rest catches anything after the last number, which makes n 2 or 4 and fails the parse. "3-7"
    // gives n = 3, and "5" gives n = 1 with b = a. "3x", "3-7x", "3 - 7", "7-3" and "300" are all
    // refused.
    const int n = std::sscanf(text.c_str(), "%u%c%u%c", &a, &dash, &b, &rest);
    if (n == 1) b = a;
    if (!(n == 1 || (n == 3 && dash == '-')) || a > b || b > 255) return false;
    first = static_cast<uint8_t>(a);
    last = static_cast<uint8_t>(b);
    return true;
}

// Runs a search to its end on this (the main) thread; the device lines found, sorted as
// the search list shows them.
std::vector<std::string> RunSearch(TSearchTHread& thread, TQueueInvoker& invoker, bool serial,
                                   std::chrono::steady_clock::duration bound, TSearchEnd& end,
                                   TDeviceFilter filter) {
    // The lists do the sorting and the filtering. Each result is offered to them as it arrives,
    // and lists.Source() gives the finished lines.
    TDeviceLists lists;
    lists.SetDeviceFilter(std::move(filter));
    bool done = false;
    // Progress is shown only for a serial search with stderr on a terminal, so redirected output
    // gets no carriage-return updates.
    const bool progress = serial && ::isatty(STDERR_FILENO);
    // Both handlers refer to locals of this function, so they must not run after it returns.
    // Search stops the thread straight after.
    thread.SetOnSearchResult([&](const TSearchResult& result) {
        // "\r" rewrites the same line, showing the node currently being asked.
        if (progress) std::fprintf(stderr, "\rnode %3u", static_cast<unsigned>(result.CurrentAddress));
        lists.Offer(result, serial);
    });
    thread.SetOnSearchDone([&](TSearchEnd e) {
        end = e;
        done = true;
    });
    thread.Start();
    // When the deadline passes before the search reports its end, WaitServing returns false. The
    // outcome then counts as Stopped, whatever the thread reported.
    if (!invoker.WaitServing([&] { return done; }, std::chrono::steady_clock::now() + bound)) {
        end = TSearchEnd::Stopped;
    }
    // Eight spaces cover the widest progress text, "node 255", so the line is blanked before the
    // results are printed.
    if (progress) std::fputs("\r        \r", stderr);
    return lists.Source();
}

void Search(CliContext& ctx, const SearchOptions& options) {
    uint8_t first = 0, last = 255;
    if (!ParseNodes(options.Nodes, first, last)) {
        return ctx.Fail("search: --nodes takes A-B with 0 <= A <= B <= 255, not '" + options.Nodes + "'", 2);
    }
    // With a package, only the controllers it is for are listed, as the update window's
    // search offers them.
    TDeviceFilter filter;
    std::string forPackage;
    // A package is opened only to learn which id codes it allows. A format version above 1 is
    // refused before the link is touched.
    if (!options.Package.empty()) {
        if (!CheckInputFile(ctx, "search", options.Package)) return;
        std::string failure;
        OpenedPackage package(options.Package, failure);
        if (!failure.empty()) return ctx.Fail("search: " + failure);
        if (package.Manager().Version > 1)
            return ctx.Fail("search: Firmware package " + options.Package + " has format version " +
                            std::to_string(package.Manager().Version) +
                            "; only versions up to 1 are supported");
        // The ids are copied into the lambda, so the filter stays usable after the package object
        // goes out of scope at the end of this block. The second id argument is ignored.
        filter = [ids = package.Manager().FilterIds()](uint16_t id, uint16_t, bool& accept) {
            accept = PackageAllowsId(ids, id);
        };
        forPackage = " for " + options.Package;
    }
    // A null link ends the command here, with no message added by this function.
    TLink* link = ctx.Link();
    if (!link) return;
    // The search talks to the protocol directly: the protocol thread must keep off it.
    if (!link->Prot()->Pause(true, std::chrono::seconds(10))) {
        return ctx.Fail("search: the protocol thread did not pause");
    }
    const bool serial = ctx.Settings.Type == LinkSettings::Layer::Serial;
    TQueueInvoker invoker;
    std::unique_ptr<TSearchTHread> thread;
    std::chrono::steady_clock::duration bound{};
    std::string where;
    if (serial) {
        thread = std::make_unique<TSearchTHread>(&invoker);
        thread->SetNodeRange(first, last);
        // Three requests of at most 150 ms per node, with room to spare.
        bound = std::chrono::seconds(10 + (last - first + 1));
        where = "on nodes " + std::to_string(first) + "-" + std::to_string(last);
    } else {
        auto udp = std::make_unique<TUdpSearchThread>(&invoker);
        udp->SetSearchAddress(ctx.Settings.UdpHost);
        udp->SetCycles(options.Cycles);
        // Each cycle: the broadcast's time-out, a second of silence, three requests per reply.
        bound = std::chrono::minutes(2) * options.Cycles;
        where = "the broadcast to " + AddressToString(udp->BroadcastAddress());
        // The UDP thread is kept through the same base pointer as the serial one, so the steps
        // below do not depend on the layer.
        thread = std::move(udp);
    }
    thread->SetProtocol(link->Prot()->Protocol());
    TSearchEnd end = TSearchEnd::Completed;
    const auto lines = RunSearch(*thread, invoker, serial, bound, end, filter);
    // The thread is stopped even after a timeout, before the protocol thread resumes.
    thread->Stop();
    link->Prot()->Pause(false);
    switch (end) {
        case TSearchEnd::LinkFailed: return ctx.Fail("search: the link could not be opened");
        case TSearchEnd::NoBroadcastAddress:
            return ctx.Fail("search: no broadcast address for " + ctx.Settings.UdpHost);
        case TSearchEnd::Stopped: return ctx.Fail("search: the search did not end in time");
        case TSearchEnd::Completed: break;
    }
    // For example, "search: no controller for pkg.QIP answered on nodes 0-31". This is a failure,
    // with the default code.
    if (lines.empty()) return ctx.Fail("search: no controller" + forPackage + " answered " + where);
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
}

}  // namespace

void AddSearchCommand(CLI::App& app, CliContext& ctx) {
    auto options = std::make_shared<SearchOptions>();
    auto* search = app.add_subcommand("search", "Find the controllers that answer on the link");
    search->footer(
        "Serial: asks every node address of --nodes (default 0-255, 150 ms each) for its id code,\n"
        "version and software-address feature. UDP: broadcasts the id request on the network of\n"
        "--udp and asks each controller that replied for its version, software-address feature and\n"
        "product code. Prints one line per controller found, sorted, once the search has ended:\n"
        "    5 I:0617 V:0102 Swad      serial: the node right-aligned in 3 characters\n"
        "  192.168.1.20 I:0617 V:0102  UDP: the controller's address\n"
        "(I: id code, V: version, four hexadecimal digits; Swad: the node address can be set by\n"
        "software). With --package, only controllers whose id code the package allows are listed,\n"
        "as the firmware update window's search offers them. Exit status 1 when no controller\n"
        "answered.\n"
        "Example: ryvorn-cli --serial /dev/ttyUSB0 search --nodes 0-31");
    search->add_option("--nodes", options->Nodes, "Serial: the node addresses to ask, A-B")
        ->default_val("0-255");
    search->add_option("--cycles", options->Cycles, "UDP: broadcast cycles")
        ->default_val(1)
        ->check(CLI::Range(1, 5000));
    search->add_option("--package", options->Package,
                       "List only the controllers a firmware package (.QIP, .QII) is for");
    search->callback([&ctx, options] { Search(ctx, *options); });
}

}  // namespace ryvorn::cli
