// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"

namespace ryvorn {

// Text helpers of the configuration files, independent of the C library's locale.

// v with d implied decimals: the digits of |v|, "0" in front until there are more than d,
// the separator before the last d, "-" in front of a negative value (1250, 2 → "12.50";
// -5, 2 → "-0.05"). 64 bits, so no 32-bit value overflows on the way.
std::string FixedPointText(int64_t value, int decimals, char separator);

// The fixed-point text back to its integer: an optional sign, digits, and optionally the
// separator and more digits; the digits past d round half away from zero. Nothing else
// may stand in the text. nullopt when it does not parse or lies outside 32 bits.
enum class TNumberParse { Ok, Unparsable, OutOfRange };
TNumberParse ParseFixedPoint(std::string_view text, int decimals, char separator, int32_t& value);

// A dotted IPv4 address of a configuration value, read as every address of the system is
// (base/ipv4_text.h); written with FormatIpv4.
std::optional<uint32_t> ParseDottedAddress(std::string_view text);

// The controller's texts are 8-bit (Latin-1); the XML files hold UTF-8. A character the
// 8-bit set lacks becomes "?".
std::string Latin1ToUtf8(std::string_view text);
std::string Utf8ToLatin1(std::string_view text);

}  // namespace ryvorn
