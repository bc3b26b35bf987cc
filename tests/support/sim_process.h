// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace ryvorn::testing {

// ryvorn-sim started for one test: on its own pty and on an ephemeral UDP port of
// 127.0.0.2. Control commands ("fault ...", "identity ...") go to its standard input.
class SimProcess {
  public:
    // With log, the simulator prints every request it receives (tests count them);
    // a caller that sends thousands of requests and never reads must turn it off.
    // udpEndpoint: where it answers on UDP (another loopback address for a second
    // controller on the same network, e.g. "127.0.0.3:PORT").
    explicit SimProcess(std::vector<std::string> extraArguments = {}, bool log = true,
                        const std::string& udpEndpoint = "127.0.0.2:0");

    bool Ready() const { return Ready_; }
    const std::string& PtyPath() const { return Pty_; }
    const std::string& UdpHost() const { return UdpHost_; }
    const std::string& UdpPort() const { return UdpPort_; }
    // Sends a control command and waits for its answer line; true on "ok".
    bool Command(const std::string& line);
    // Sends a control command and returns its answer line ("io 17 1", "ok", "error: ..."),
    // nullopt when none came in time.
    std::optional<std::string> Query(const std::string& line);
    // Link options for ryvorn-cli, serial or UDP.
    std::vector<std::string> SerialOptions() const { return {"--serial", Pty_}; }
    std::vector<std::string> UdpOptions() const { return {"--udp", UdpHost_, "--remote-port", UdpPort_}; }
    ChildProcess& Process() { return Process_; }

  private:
    ChildProcess Process_;
    bool Ready_ = false;
    std::string Pty_;
    std::string UdpHost_;
    std::string UdpPort_;
};

// Paths of the programs under test, set by the build.
std::string SimProgram();
std::string CliProgram();

// Link options followed by a command line: With(sim.UdpOptions(), {"identify"}).
inline std::vector<std::string> With(std::vector<std::string> link, std::initializer_list<std::string> rest) {
    link.insert(link.end(), rest.begin(), rest.end());
    return link;
}

// Bytes as upper-case hex digits, as the simulator's dumps print them.
inline std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (char c : bytes) {
        text += digits[static_cast<unsigned char>(c) >> 4];
        text += digits[static_cast<unsigned char>(c) & 15];
    }
    return text;
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ryvorn-cli with the given arguments.
RunResult RunCli(const std::vector<std::string>& arguments);

}  // namespace ryvorn::testing
