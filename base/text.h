// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace ryvorn {

// Without leading and trailing white space (blanks, tabs, line ends), whatever the locale.
std::string Trimmed(std::string_view text);
// Equal when only the case of ASCII letters differs.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace ryvorn
