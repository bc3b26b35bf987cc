// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/program_step.h"

namespace ryvorn {

// The plain-text forms of what the transfer modules move, for the command line and for
// files a user edits by hand. Each parser reads back exactly what its writer produced.

// A program line: "INSTRUCTION STEP A B P0 P1 ...", the masks as 0x%08X and as many
// decimal parameters as the line's parameter count, e.g. "2 0 0x00000000 0x00000000 1 5".
std::string ProgramLineText(const TProgramStep& line);
// Parses one program line; false with the reason in `error`. The instruction must be a
// row of the module catalogue and at most 32 parameters may follow.
bool ParseProgramLine(const std::string& text, TProgramStep& line, std::string& error);
// Program lines one per line; blank lines and lines starting with "#" are left out. The
// error names the line number.
// check (may be empty) holds each parsed line against further rules; its refusal is
// reported with the line's number like a parse error.
bool ParseProgramLines(const std::string& text, std::vector<TProgramStep>& lines, std::string& error,
                       const std::function<bool(const TProgramStep&, std::string&)>& check = {});

// Bytes as printable text: characters 32..126 as they are except "\", which doubles; CR
// as a line break; every other byte as "\xNN".
std::string EscapedText(const std::string& bytes);
// The bytes back from EscapedText's form; false with the reason for a bad escape.
bool ParseEscapedText(const std::string& text, std::string& bytes, std::string& error);

}  // namespace ryvorn
