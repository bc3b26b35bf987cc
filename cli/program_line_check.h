// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "device/program_step.h"

namespace ryvorn::cli {

// Program lines as "lines write" and "lines verify" take them, each held against the module
// definition table: a line names exactly as many parameters as its instruction takes, and
// each parameter lies within its range (but for a parameter its option mask bit makes an
// operand reference). A controller stores whatever it is sent, so a line
// short of parameters would run with the rest of its step left as zeros. False with the
// reason and the line's number in the text.
bool ParseCheckedProgramLines(const std::string& text, std::vector<TProgramStep>& lines, std::string& error);

}  // namespace ryvorn::cli
