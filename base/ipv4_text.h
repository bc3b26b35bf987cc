// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ryvorn {

// Dotted IPv4 text, the one reading and writing of it; addresses are 32-bit numbers with
// the first part most significant.
//
// The text is exactly four decimal parts 0..255 joined by single dots, with nothing around
// them: "10.1" is no address (other readers take it for 10.0.0.1 or 10.1.0.0), nor is
// " 1.2.3.4". A part with a leading zero ("010") is refused too: the system's own tools
// (ping, inet_aton) read it as octal, so the same text would name another controller there.
std::optional<uint32_t> ParseIpv4(std::string_view text);
// The same; when the text is refused, `problem` says why ("it has 2 parts, not 4"), in
// words that follow the quoted text.
std::optional<uint32_t> ParseIpv4(std::string_view text, std::string& problem);

// "<field>: \"<text>\" is not an IPv4 address (<why>)", or empty when the text is one:
// the message every place where an address is typed shows, naming its own field.
std::string Ipv4FieldProblem(std::string_view field, std::string_view text);

std::string FormatIpv4(uint32_t address);

}  // namespace ryvorn
