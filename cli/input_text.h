// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace ryvorn::cli {

// The whole content of a file, or of standard input for "-"; false with the system's
// reason in `error`.
bool ReadInputText(const std::string& path, std::string& text, std::string& error);

}  // namespace ryvorn::cli
