// SPDX-License-Identifier: MIT
#include "cli/program_load_warnings.h"

#include "cli/cli_context.h"
#include "program/program_document.h"

namespace ryvorn::cli {

void WarnProgramLoad(const CliContext& ctx, const std::string& command, const TZimraProgram& program) {
    // Warnings come out task by task in task order, each prefixed with the command's name; a task
    // without warnings prints nothing.
    for (int i = 0; i < program.Count(); ++i)
        for (const std::string& warning : program.Task(i).LoadWarnings) ctx.Warn(command + ": " + warning);
}

}  // namespace ryvorn::cli
