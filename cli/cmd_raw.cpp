// SPDX-License-Identifier: MIT
#include <CLI/CLI.hpp>
#include <cstdio>

#include "base/hex_text.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "link/oxc_func.h"

namespace ryvorn::cli {

// The words are held by a shared pointer because CLI11 fills *words at parse time. The callback
// keeps that vector alive after this function returns. Each word may hold several bytes: "FA 10
// 02" arrives as one word, FA as three.
void AddRawCommand(CLI::App& app, CliContext& ctx) {
    auto words = std::make_shared<std::vector<std::string>>();
    auto* raw = app.add_subcommand("raw", "Send one payload (hexadecimal bytes) and print the reply payload");
    raw->add_option("bytes", *words, "Payload bytes, e.g. 5D or \"FA 10 02\"")->required();
    raw->callback([&ctx, words] {
        std::vector<uint8_t> payload;
        std::string error;
        // Exit code 2 marks a bad command line. An unparsable, empty or oversized payload fails
        // before the link is opened, so nothing is sent.
        if (!ParseHexBytes(*words, payload, error)) return ctx.Fail("raw: " + error, 2);
        if (payload.empty()) return ctx.Fail("raw: an empty payload", 2);
        if (payload.size() > MaxPayload) {
            return ctx.Fail("raw: the payload has " + std::to_string(payload.size()) +
                                " bytes; a request carries at most " + std::to_string(MaxPayload),
                            2);
        }
        TLink* link = ctx.Link();
        if (!link) return;
        // Exactly the path the modules take: one TOXcFunc through the protocol thread.
        TOXcFunc func(link->Address());
        // The first payload byte becomes the command and the rest its data. "FA 10 02" sends
        // command FA with data 10 02, and a one-byte payload adds no data.
        func.SetCommand1(payload[0]);
        func.AddBytes(payload.data() + 1, payload.size() - 1);
        const int result = func.Execute(link->Prot());
        if (result != oxOk) {
            const std::string fault = func.FaultText();
            return ctx.Fail("raw: request failed: result " + std::to_string(result) + " (" +
                            ExecResultText(result) + (fault.empty() ? "" : ": " + fault) + ")");
        }
        // Only the reply payload is printed, in the same hex form the bytes were given in.
        std::printf("%s\n", HexBytes(func.Reply()).c_str());
    });
}

}  // namespace ryvorn::cli
