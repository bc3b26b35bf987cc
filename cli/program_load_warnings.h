// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace ryvorn {
class TZimraProgram;
}

namespace ryvorn::cli {

struct CliContext;

// What the tasks of a program read from its files were read without (the comments of a
// comment file that ends early), one warning each on stderr; the command goes on.
void WarnProgramLoad(const CliContext& ctx, const std::string& command, const TZimraProgram& program);

}  // namespace ryvorn::cli
