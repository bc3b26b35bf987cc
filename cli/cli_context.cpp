// SPDX-License-Identifier: MIT
#include "cli/cli_context.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>

#include "base/hex_text.h"
#include "cli/time_stamp.h"

namespace ryvorn::cli {

TLink* CliContext::Link() {
    // The link is opened once; later calls return the same one.
    if (Link_) return Link_.get();
    if (!SerialGiven && !UdpGiven) {
        // Exit status 2 marks a usage error; nothing has been opened yet.
        Fail("no link: give --serial PATH or --udp IPV4 before the subcommand", 2);
        return nullptr;
    }
    if (SerialGiven && UdpGiven) {
        Fail("give either --serial or --udp, not both", 2);
        return nullptr;
    }
    // The options only record which flag was given; the layer is chosen here from them.
    Settings.Type = UdpGiven ? LinkSettings::Layer::Udp : LinkSettings::Layer::Serial;
    std::string error;
    // OpenLink's messages go to stderr as they come, with the same prefix as Fail.
    Link_ = OpenLink(Settings, error, [](const std::string& message) {
        std::fprintf(stderr, "ryvorn-cli: %s\n", message.c_str());
    });
    if (!Link_) {
        Fail(error);
        return nullptr;
    }
    if (Trace) {
        // Each frame becomes one stderr line: time stamp, tx or rx, then its bytes in hex.
        Link_->Prot()->Protocol()->SetTrace([](bool sent, std::span<const uint8_t> bytes) {
            const std::string line = TimeStamp() + (sent ? " tx " : " rx ") + HexBytes(bytes) + "\n";
            std::fputs(line.c_str(), stderr);
        });
    }
    return Link_.get();
}

bool CliContext::Confirm(const std::string& command, const std::string& question) {
    if (Yes) return true;
    // The question goes to stderr and the answer comes from stdin, so both must be terminals.
    if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO)) {
        Fail(command + ": " + question + " Give --yes to go on without a terminal to ask on", 2);
        return false;
    }
    std::fprintf(stderr, "%s Go on? [y/N] ", question.c_str());
    std::fflush(stderr);
    std::string answer;
    std::getline(std::cin, answer);
    // Only these four exact answers go on; an empty line, "Yes" or "n" refuse.
    if (answer == "y" || answer == "Y" || answer == "yes" || answer == "YES") return true;
    Fail(command + ": not confirmed; nothing changed");
    return false;
}

TEncrypt* CliContext::Scrambler() {
    // Built on first use with the passphrase held at that moment; a later change to Passphrase
    // does not reach it.
    if (!Scrambler_) Scrambler_ = std::make_unique<TEncrypt>(Passphrase);
    return Scrambler_.get();
}

void CliContext::Fail(const std::string& text, int code) {
    std::fprintf(stderr, "ryvorn-cli: %s\n", text.c_str());
    // The last failure sets the status; the default 1 is a command failure, 2 a usage error.
    ExitCode = code;
}

void CliContext::Warn(const std::string& text) const {
    std::fprintf(stderr, "ryvorn-cli: warning: %s\n", text.c_str());
}

// Each word is split at whitespace; each token, less a leading 0x, must be an even count of hex
// digits: "FA1002" gives FA 10 02, "0x5" fails. On failure out keeps the bytes parsed before.
bool ParseHexBytes(const std::vector<std::string>& words, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    for (const auto& word : words) {
        std::istringstream in(word);
        for (std::string token; in >> token;) {
            if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
                token = token.substr(2);
            if (token.empty() || token.size() % 2 != 0) {
                error = "not a hexadecimal byte sequence: " + token;
                return false;
            }
            for (size_t i = 0; i < token.size(); i += 2) {
                const int hi = HexDigit(token[i]);
                const int lo = HexDigit(token[i + 1]);
                if (hi < 0 || lo < 0) {
                    error = "not a hexadecimal byte sequence: " + token;
                    return false;
                }
                out.push_back(static_cast<uint8_t>(hi * 16 + lo));
            }
        }
    }
    return true;
}

void Guarded(CliContext& ctx, const std::string& command, const std::function<void()>& work) {
    try {
        // Only exceptions derived from std::exception are caught; anything else passes through.
        work();
    } catch (const std::exception& e) {
        ctx.Fail(command + ": " + e.what());
    }
}

}  // namespace ryvorn::cli
