// SPDX-License-Identifier: MIT
#include "cli/name_files.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace ryvorn::cli {

// The parser itself rejects a --names value that is not an existing directory, so a wrong path
// stops the command before it runs.
void AddNamesOption(CLI::App& command, std::string& folder) {
    command.add_option("--names", folder, "Show the names of the project data folder DIR beside the numbers")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
}

void LoadNames(const std::string& folder, TLabels& names) {
    // Cleared first so that names from an earlier call never survive, even when no folder is given
    // and nothing is loaded.
    names.Clear();
    if (folder.empty()) return;
    const std::string problem = names.Load(folder);
    if (!problem.empty()) std::fprintf(stderr, "ryvorn-cli: warning: %s\n", problem.c_str());
}

std::string Named(const std::string& label, const std::string& name) {
    return name.empty() ? label : label + " (" + name + ")";
}

}  // namespace ryvorn::cli
