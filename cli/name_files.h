// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "views/name_labels.h"

namespace CLI {
class App;
}

namespace ryvorn::cli {

// --names DIR: the project data folder whose name files (TR-1.QIO, TR-1.QER, TR-1.QIND)
// give the numbers their names.
void AddNamesOption(CLI::App& command, std::string& folder);

// The list from the folder; empty without a folder. What was wrong with the file is
// printed on stderr as a warning and the command goes on with what was read.
void LoadNames(const std::string& folder, TLabels& names);

// "Register 5" or, with a name, "Register 5 (Speed)".
std::string Named(const std::string& label, const std::string& name);

}  // namespace ryvorn::cli
