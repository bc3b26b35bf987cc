// SPDX-License-Identifier: MIT
#include "firmware/file_names.h"

#include <cctype>

namespace ryvorn {

bool HasExtension(std::string_view fileName, std::string_view extension) {
    // Taking the last of dot or either slash means a dot in a folder name does not count:
    // "dir.v1/file" has no extension. The dot itself is compared, case-blind, so "A.HEX" matches
    // ".hex".
    const std::size_t dot = fileName.find_last_of("./\\");
    if (dot == std::string_view::npos || fileName[dot] != '.') return false;
    const std::string_view own = fileName.substr(dot);
    if (own.size() != extension.size()) return false;
    for (std::size_t i = 0; i < own.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(own[i])) !=
            std::toupper(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}

}  // namespace ryvorn
