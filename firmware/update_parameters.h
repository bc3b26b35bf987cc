// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ryvorn {

// One line of the update window's parameter list.
enum class TUpdateParameterKind {
    Illegal,        // unknown, or a value that does not convert
    File,           // "FILE=" path
    Address,        // "ADDR=" address
    Offset,         // "OFF=" number (decimal, or hexadecimal after "$")
    Processor,      // "PROC=" 0, 1 or 2
    AutoStart,      // "+U"
    CloseWhenDone,  // "+E"
    ChecksumOn,     // "+C"
    ChecksumOff,    // "-C"
    StartTargetOn,  // "+R"
    StartTargetOff  // "-R"
};

struct TUpdateParameter {
    TUpdateParameterKind Kind = TUpdateParameterKind::Illegal;
    std::string Text;          // the value of FILE= and ADDR=, trimmed
    std::uint32_t Number = 0;  // the value of OFF= and PROC=
};

// The line trimmed, its name compared without case. A FILE= or ADDR= without a value, an
// offset that is not a 32-bit number and a processor other than 0, 1 or 2 are illegal.
TUpdateParameter ParseUpdateParameter(std::string_view line);

// A flash offset: decimal, or hexadecimal after "$" (or "0x"); false when it is not a
// 32-bit number.
bool ParseUpdateOffset(std::string_view text, std::uint32_t& offset);

// A controller chosen in the search dialog.
struct TSearchLineDevice {
    std::string Address;
    std::string IdCode;
    std::string Version;
};

// A line of the search dialog ("  5 I:0617 V:0102 Swad", "192.168.1.20 I:0617 V:0102"),
// trimmed and split at blanks: the first token is the address, the id code and the version
// come from the "I:" and "V:" tokens, anything else is left. Nullopt for a blank line.
std::optional<TSearchLineDevice> ParseSearchLine(std::string_view line);

// A device list address as the programmer takes it: dotted IPv4 text (not 0.0.0.0) or a
// station number 0-255. False for anything else.
bool ParseDeviceAddress(std::string_view text, std::int32_t& address);

// The text with blanks, tabs and line ends removed at both ends.
std::string TrimmedText(std::string_view text);

}  // namespace ryvorn
