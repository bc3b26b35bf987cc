// SPDX-License-Identifier: MIT
#include "base/program_directory.h"

#include <cstdlib>
#include <filesystem>

namespace ryvorn {

std::string ExecutableDirectory() {
    // Absolute, so that every part of the program (and the single-window rule) names the
    // same directory whatever the working directory.
    if (const char* home = std::getenv("RYVORN_HOME"); home && *home) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(home, ec);
        return ec ? std::string(home) : absolute.lexically_normal().string();
    }
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

}  // namespace ryvorn
