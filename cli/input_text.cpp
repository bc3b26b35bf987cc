// SPDX-License-Identifier: MIT
#include "cli/input_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace ryvorn::cli {

bool ReadInputText(const std::string& path, std::string& text, std::string& error) {
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
        return true;
    }
    // Binary mode hands the bytes over without newline translation on platforms that would do it.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The reason is taken from errno as the failed open left it.
        error = path + ": " + std::strerror(errno);
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
    // Only bad() counts: reading to the end sets eof and fail, which are expected here.
    if (in.bad()) {
        error = path + ": read failed";
        return false;
    }
    return true;
}

}  // namespace ryvorn::cli
