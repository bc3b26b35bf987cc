// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace ryvorn {

// Whether a file name ends in extension (given with its dot), ignoring case.
bool HasExtension(std::string_view fileName, std::string_view extension);

}  // namespace ryvorn
