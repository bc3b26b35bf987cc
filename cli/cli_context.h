// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/encrypt.h"
#include "link/link_factory.h"

namespace ryvorn::cli {

// What the subcommands share: the link options given before the subcommand, the
// link once opened, and the exit status.
struct CliContext {
    LinkSettings Settings;
    bool SerialGiven = false;
    bool UdpGiven = false;
    int ExitCode = 0;
    // --trace: every frame on stderr. --yes: destructive side effects without asking.
    bool Trace = false;
    bool Yes = false;
    // --passphrase: the controller's passphrase for program and recipe transfers.
    std::string Passphrase;

    // The scrambler of program and recipe transfers for the passphrase given (disabled
    // without one), owned by the context.
    TEncrypt* Scrambler();

    // Opens the link the options describe; prints the reason and returns nullptr
    // when it cannot.
    TLink* Link();
    // Prints "ryvorn-cli: <text>" on stderr and sets a failing exit status.
    void Fail(const std::string& text, int code = 1);
    // Prints "ryvorn-cli: warning: <text>" on stderr; the exit status stays as it is.
    void Warn(const std::string& text) const;
    // Whether a command may go on with a side effect that destroys data the user did not
    // name: yes with --yes; otherwise asks the question on a terminal. Without a terminal
    // (a script) it fails the command as a usage error, nothing sent; a "no" fails it.
    bool Confirm(const std::string& command, const std::string& question);

  private:
    std::unique_ptr<TLink> Link_;
    std::unique_ptr<TEncrypt> Scrambler_;
};

// Parses hexadecimal bytes from words such as "5D", "FA 10" or "FA1002".
bool ParseHexBytes(const std::vector<std::string>& words, std::vector<uint8_t>& out, std::string& error);

// Runs the work, turning what it throws (a file that cannot be read, say) into the
// command's one failure line and exit status 1.
void Guarded(CliContext& ctx, const std::string& command, const std::function<void()>& work);

}  // namespace ryvorn::cli
