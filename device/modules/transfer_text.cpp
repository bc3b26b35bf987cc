// SPDX-License-Identifier: MIT
#include "device/modules/transfer_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "base/hex_text.h"
#include "device/catalogue/module_param_counts.h"

namespace ryvorn {

namespace {

// A whole word as a number in [low, high]; "0x" words are hexadecimal.
bool ParseWord(const std::string& word, int64_t low, int64_t high, int64_t& value) {
    // Hex needs at least one digit after the prefix: "0x" alone parses as decimal and fails at the
    // 'x'.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* first = word.data() + (hex ? 2 : 0);
    const char* last = word.data() + word.size();
    // from_chars takes no leading "+" or space, and a number beyond int64 fails with an error code
    // instead of wrapping.
    const auto [end, ec] = std::from_chars(first, last, value, hex ? 16 : 10);
    // Requiring end == last rejects words with trailing text, such as "12a".
    return ec == std::errc() && end == last && value >= low && value <= high;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    // Any whitespace separates words, so tabs and a trailing CR are harmless; an empty text gives
    // no words.
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace

std::string ProgramLineText(const TProgramStep& line) {
    char masks[32];
    // The widest result, " 0x" plus 8 digits twice, is 22 characters, which fits the 32-byte
    // buffer.
    std::snprintf(masks, sizeof masks, " 0x%08X 0x%08X", line.RecipeMask, line.OptionMask);
    std::string text = std::to_string(line.ModuleId) + " " + std::to_string(line.Line) + masks;
    // A negative count writes no parameters, and one above MaxParams cannot index past Params.
    const int count = std::clamp<int>(line.ParamCount, 0, TProgramStep::MaxParams);
    for (int i = 0; i < count; ++i) text += " " + std::to_string(line.Params[static_cast<size_t>(i)]);
    return text;
}

bool ParseProgramLine(const std::string& text, TProgramStep& line, std::string& error) {
    const std::vector<std::string> words = Words(text);
    if (words.size() < 4) {
        error = "a line needs INSTRUCTION STEP A B and its parameters";
        return false;
    }
    if (words.size() > 4 + TProgramStep::MaxParams) {
        error = "more than " + std::to_string(TProgramStep::MaxParams) + " parameters";
        return false;
    }
    // Everything is parsed into a local step, so on any failure the caller's line is left
    // unchanged.
    TProgramStep parsed;
    int64_t v = 0;
    if (!ParseWord(words[0], 0, kModuleCount - 1, v)) {
        error = "instruction '" + words[0] + "' is not 0.." + std::to_string(kModuleCount - 1);
        return false;
    }
    parsed.ModuleId = static_cast<uint16_t>(v);
    // The step travels as 16 bits; a controller's step beyond 32767 reads back negative
    // and must write back as it was read.
    if (!ParseWord(words[1], INT16_MIN, INT16_MAX, v)) {
        error = "step '" + words[1] + "' is not a 16-bit step";
        return false;
    }
    parsed.Line = static_cast<int16_t>(v);
    for (size_t m = 0; m < 2; ++m) {
        // The range 0..UINT32_MAX rejects "-1", while decimal and hex forms both reach the full 32
        // bits.
        if (!ParseWord(words[2 + m], 0, UINT32_MAX, v)) {
            error = std::string(m == 0 ? "recipe mask A" : "option mask B") + " '" + words[2 + m] +
                    "' is not a 32-bit number";
            return false;
        }
        (m == 0 ? parsed.RecipeMask : parsed.OptionMask) = static_cast<uint32_t>(v);
    }
    for (size_t i = 4; i < words.size(); ++i) {
        if (!ParseWord(words[i], INT32_MIN, INT32_MAX, v)) {
            error = "parameter '" + words[i] + "' is not a signed 32-bit number";
            return false;
        }
        parsed.Params[i - 4] = static_cast<int32_t>(v);
    }
    // The count is the number of words after the masks, 0 for a line of exactly four words.
    parsed.ParamCount = static_cast<int16_t>(words.size() - 4);
    line = parsed;
    return true;
}

bool ParseProgramLines(const std::string& text, std::vector<TProgramStep>& lines, std::string& error,
                       const std::function<bool(const TProgramStep&, std::string&)>& check) {
    std::istringstream in(text);
    std::vector<TProgramStep> parsed;
    // Every physical line is counted, blanks and "#" lines too, so the error points at the row in
    // the file.
    size_t number = 0;
    for (std::string row; std::getline(in, row);) {
        ++number;
        const size_t first = row.find_first_not_of(" \t\r");
        // A "#" after leading spaces or tabs still marks a comment line.
        if (first == std::string::npos || row[first] == '#') continue;
        TProgramStep line;
        // The check runs only on a line that parsed and writes its own reason into error, which
        // then gets the line prefix.
        if (!ParseProgramLine(row, line, error) || (check && !check(line, error))) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
        parsed.push_back(line);
    }
    // The caller's vector is replaced only when every line passed; an empty text gives an empty
    // vector and true.
    lines = std::move(parsed);
    return true;
}

// For example the bytes backslash, CR, 0x01 become "\\", a line break and "\x01"; a LF byte
// becomes "\x0A", so a line break in the text always stands for CR.
std::string EscapedText(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\') {
            text += "\\\\";
        } else if (b == '\r') {
            text += '\n';
        } else if (b >= 32 && b <= 126) {
            text += c;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", b);
            text += escape;
        }
    }
    return text;
}

bool ParseEscapedText(const std::string& text, std::string& bytes, std::string& error) {
    std::string parsed;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The reverse of the CR mapping: each line break typed in the text becomes CR.
        if (c == '\n') {
            parsed += '\r';
            continue;
        }
        // Other characters, even non-printable ones typed by hand, are kept as they are.
        if (c != '\\') {
            parsed += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            parsed += '\\';
            ++i;
            continue;
        }
        // Three characters must follow the backslash, a lowercase 'x' then two hex digits;
        // otherwise high, and so low, stays negative.
        const int high = i + 3 < text.size() && text[i + 1] == 'x' ? HexDigit(text[i + 2]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 3]) : -1;
        if (low < 0) {
            // The position is 1-based: a backslash at index 0 is reported as character 1.
            error = "bad escape at character " + std::to_string(i + 1) + " (write \\\\ or \\xNN)";
            return false;
        }
        // For example "\x4F" gives high 4 and low 15, so 4*16+15 = 79.
        parsed += static_cast<char>(high * 16 + low);
        // Skips the 'x' and both digits; the loop's ++i steps past the last one.
        i += 3;
    }
    bytes = std::move(parsed);
    return true;
}

}  // namespace ryvorn
