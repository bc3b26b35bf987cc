// SPDX-License-Identifier: MIT
// ryvorn-sim: a simulated controller that answers the protocol over a pty and UDP.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>

#include "sim/sim_commands.h"
#include "sim/sim_config.h"
#include "sim/sim_pty.h"
#include "sim/sim_udp.h"

using namespace ryvorn::sim;

namespace {

// Say takes this lock, so a line printed by main and a line printed through the request logger
// handed to the serial and UDP responders never interleave.
std::mutex OutputMutex;

// Each line is flushed at once, so a test reading the pipe sees "pty:", "udp:", "ready" and each
// command's answer as soon as it is printed, not when the buffer fills.
void Say(const std::string& line) {
    std::lock_guard lock(OutputMutex);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Simulated weighing and batching controller for ryvorn tools and tests"};
    bool pty = false;
    std::vector<std::string> udpEndpoints;
    std::vector<int> addresses;
    std::vector<std::string> identitySettings;
    std::vector<std::string> faultTexts;
    uint32_t baud = 0;
    bool log = false;
    std::string configTree;
    bool broadcastTwice = false;
    app.add_flag("--pty", pty, "Answer on a pty; its slave path is printed as 'pty: PATH'");
    app.add_option(
        "--udp", udpEndpoints,
        "Answer on UDP at IPV4:PORT (port 0: any free port, the port of the first endpoint when "
        "it is free), printed as 'udp: IP:PORT'; repeat it for several controllers on one network");
    app.add_flag("--broadcast-twice", broadcastTwice, "Answer every broadcast request twice (UDP)");
    app.add_option("--address", addresses,
                   "Serial bus address to answer (repeatable; default 0). The k-th address and the k-th "
                   "--udp endpoint are the k-th controller, with its own identity, boot loader and flash")
        ->check(CLI::Range(0, 255));
    app.add_option("--identity", identitySettings,
                   "Identity setting KEY=HEX: id, version, build, serial, product, swad (repeatable)");
    app.add_option("--fault", faultTexts,
                   "A fault to start with, e.g. 'notready 3' or 'gap 5 300' (repeatable)");
    app.add_option("--baud", baud, "Pace serial replies at this baud rate (10 bits per byte)");
    app.add_flag("--log", log, "Print every request received");
    app.add_option("--config-tree", configTree,
                   "Serve the configuration tree of this description file (XML) instead of the built-in one");
    // On a parse error or --help, CLI11_PARSE returns from main with CLI11's exit code.
    CLI11_PARSE(app, argc, argv);

    // Usage errors (no interface, a bad identity setting, a bad fault) exit with 2; failures to
    // load the tree or to open the pty or a socket exit with 1.
    if (!pty && udpEndpoints.empty()) {
        std::cerr << "ryvorn-sim: nothing to answer on: give --pty and/or --udp IPV4:PORT\n";
        return 2;
    }
    // Without --address, the one serial controller answers at address 0.
    if (addresses.empty()) addresses.push_back(0);

    // The settings are applied in order to one identity. The first bad setting ends the program
    // before anything is opened.
    SimIdentity identity;
    for (const auto& s : identitySettings) {
        std::string error;
        if (!ApplyIdentitySetting(identity, s, error)) {
            std::cerr << "ryvorn-sim: " << error << "\n";
            return 2;
        }
    }
    SimController controller(identity);
    if (!configTree.empty()) {
        std::string error;
        if (!controller.Config().Load(configTree, error)) {
            std::cerr << "ryvorn-sim: " << error << "\n";
            return 1;
        }
    }
    SimFaults faults;
    for (const auto& t : faultTexts) {
        std::string error;
        const auto f = ParseFault(t, error);
        if (!f) {
            std::cerr << "ryvorn-sim: " << error << "\n";
            return 2;
        }
        faults.Add(*f);
    }
    // The k-th serial address and the k-th UDP endpoint are one controller.
    controller.SetUnitCount(std::max(addresses.size(), udpEndpoints.size()));
    // Each unit is named by its decimal address, so "@3" in the identity and boot commands finds
    // it.
    for (size_t k = 0; k < addresses.size(); ++k) controller.NameUnit(k, std::to_string(addresses[k]));
    // Without --log the logger is empty, and no request is printed.
    const auto logger = log ? std::function<void(const std::string&)>(Say) : nullptr;

    std::unique_ptr<SimPty> serial;
    if (pty) {
        // The addresses narrow to uint8_t; the CLI::Range(0, 255) check keeps them from wrapping.
        std::vector<uint8_t> nodes(addresses.begin(), addresses.end());
        serial = std::make_unique<SimPty>(controller, faults, nodes);
        std::string error;
        if (!serial->Open(error)) {
            std::cerr << "ryvorn-sim: " << error << "\n";
            return 1;
        }
        serial->SetPacing(baud);
        serial->Log = logger;
        serial->Start();
        Say("pty: " + serial->SlavePath());
    }
    std::vector<std::unique_ptr<SimUdp>> udp;
    for (const auto& endpoint : udpEndpoints) {
        const auto colon = endpoint.rfind(':');
        const std::string host = colon == std::string::npos ? endpoint : endpoint.substr(0, colon);
        const int port = colon == std::string::npos ? 6768 : std::atoi(endpoint.c_str() + colon + 1);
        std::unique_ptr<SimUdp> u;
        std::string error;
        if (port == 0 && !udp.empty()) {
            // Controllers of one network listen on one port, so that one broadcast reaches
            // them all: a later endpoint with port 0 takes the first one's port if it can.
            u = std::make_unique<SimUdp>(controller, faults, udp.size());
            if (!u->Open(host, udp.front()->Port(), error)) u.reset();
        }
        if (!u) {
            u = std::make_unique<SimUdp>(controller, faults, udp.size());
            // A failed attempt at the shared port must not leave its message behind, because an
            // empty error makes the range failure print "bad port in ...".
            error.clear();
            // The range is checked before the cast, so 70000 is refused instead of wrapping to
            // port 4464.
            if (port < 0 || port > 65535 || !u->Open(host, static_cast<uint16_t>(port), error)) {
                std::cerr << "ryvorn-sim: " << (error.empty() ? "bad port in " + endpoint : error) << "\n";
                return 1;
            }
        }
        controller.NameUnit(udp.size(), u->Host());
        u->Log = logger;
        u->SetAnswerBroadcastTwice(broadcastTwice);
        u->Start();
        // Port() is the bound port, so with port 0 the test learns which port was chosen.
        Say("udp: " + u->Host() + ":" + std::to_string(u->Port()));
        udp.push_back(std::move(u));
    }
    // "ready" is printed only after every interface has started.
    Say("ready");

    for (std::string line; std::getline(std::cin, line);) {
        if (line.empty()) continue;
        // "quit" returns from main. Any other non-empty line is one command, answered with one
        // line.
        if (line == "quit") return 0;
        Say(RunSimCommand(line, controller, faults));
    }
    // Standard input closed: keep answering until stopped by a signal.
    for (;;) ::pause();
}
