// SPDX-License-Identifier: MIT
#include "cli/field_output.h"

#include <algorithm>
#include <cstdio>

#include "device/json_text.h"

namespace ryvorn::cli {

// Key always goes through JsonText; a non-empty Json is copied unchanged, so it must already be
// valid JSON. For example, fields ("Count","count","3","3") and ("Name","name","A") give {"count":
// 3, "name": "A"}, with Text quoted because its Json is empty.
std::string JsonObject(const std::vector<OutputField>& fields) {
    std::string out = "{";
    for (size_t i = 0; i < fields.size(); ++i) {
        const OutputField& f = fields[i];
        out += (i ? ", " : "") + JsonText(f.Key) + ": " + (f.Json.empty() ? JsonText(f.Text) : f.Json);
    }
    return out + "}";
}

std::string Number(int64_t value) { return std::to_string(value); }

std::string JsonArray(const std::vector<std::string>& values) {
    std::string out = "[";
    // Values are joined as they stand, so each must already be JSON text; an empty vector gives
    // "[]".
    for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + values[i];
    return out + "]";
}

void PrintFields(const std::vector<OutputField>& fields, bool json) {
    std::string out;
    if (json) {
        out = JsonObject(fields) + "\n";
    } else {
        // Text form uses only Label and Text; an empty field list prints nothing.
        for (const OutputField& f : fields) out += f.Label + ": " + f.Text + "\n";
    }
    std::fputs(out.c_str(), stdout);
}

std::string MessageLines(std::string text) {
    // Each '\r' becomes one '\n', so "\r\n" gives two breaks, which shows as an empty line.
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

}  // namespace ryvorn::cli
