// SPDX-License-Identifier: MIT
#include "program/format_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace ryvorn {

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf consumes its va_list, so a copy is kept for the second call; the first, with a
    // null buffer, only measures the length.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // Zero or a negative size (a format error) gives an empty string.
    if (size > 0) {
        std::vector<char> buffer(static_cast<size_t>(size) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<size_t>(size));
    }
    va_end(again);
    return text;
}

}  // namespace ryvorn
