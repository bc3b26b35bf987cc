// SPDX-License-Identifier: MIT
#include "tests/support/sim_process.h"

namespace ryvorn::testing {

// The path comes from a macro the build defines.
std::string SimProgram() { return RYVORN_SIM_PROGRAM; }
std::string CliProgram() { return RYVORN_CLI_PROGRAM; }

namespace {
// Builds "PROGRAM --pty --udp ENDPOINT [--log] EXTRA...".
std::vector<std::string> SimArguments(std::vector<std::string> extra, bool log, const std::string& udp) {
    std::vector<std::string> argv{SimProgram(), "--pty", "--udp", udp};
    if (log) argv.push_back("--log");
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}
}  // namespace

SimProcess::SimProcess(std::vector<std::string> extra, bool log, const std::string& udpEndpoint)
    : Process_(SimArguments(std::move(extra), log, udpEndpoint)) {
    using namespace std::chrono_literals;
    // The three lines are awaited in this order, with up to 5 s each; any other lines in between
    // are skipped.
    const auto pty = Process_.WaitFor("pty: ", 5s);
    const auto udp = Process_.WaitFor("udp: ", 5s);
    // If any of the three is missing, Ready_ stays false and the paths stay empty.
    if (!pty || !udp || !Process_.WaitFor("ready", 5s)) return;
    Pty_ = *pty;
    const auto colon = udp->rfind(':');
    UdpHost_ = udp->substr(0, colon);
    UdpPort_ = udp->substr(colon + 1);
    Ready_ = true;
}

// A timeout (nullopt) compares unequal to "ok", so it gives false.
bool SimProcess::Command(const std::string& line) { return Query(line) == "ok"; }

std::optional<std::string> SimProcess::Query(const std::string& line) {
    using namespace std::chrono_literals;
    Process_.WriteLine(line);
    // Request log lines ("rx ...") may come first; the next other line is the answer.
    for (;;) {
        auto answer = Process_.ReadLine(5s);
        if (!answer || answer->rfind("rx ", 0) != 0) return answer;
    }
}

RunResult RunCli(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{CliProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Run(argv);
}

}  // namespace ryvorn::testing
