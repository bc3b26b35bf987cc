// SPDX-License-Identifier: MIT
#include "base/ipv4_text.h"

namespace ryvorn {

namespace {

// The four parts of a dotted address; ParseIpv4 checks the dot count against it and its loop runs
// once per part.
constexpr int PartCount = 4;

// One part between dots; empty problem when it is a number 0..255 as written here.
std::string PartProblem(std::string_view part, int number, uint32_t& value) {
    // Messages name the part by its 1-based position from the caller's loop, as in "part 2 is
    // empty".
    const std::string which = "part " + std::to_string(number);
    if (part.empty()) return which + " is empty";
    for (char c : part) {
        if (c < '0' || c > '9') return which + " (\"" + std::string(part) + "\") is not a decimal number";
    }
    // This test comes after the digit test, so "0x1" is reported as not decimal rather than as
    // having a leading zero, and a lone "0" passes.
    if (part.size() > 1 && part.front() == '0')
        return which + " (\"" + std::string(part) + "\") has a leading zero";
    // More than three digits is refused before the sum below, so the sum never goes above 999.
    if (part.size() > 3) return which + " is above 255";
    value = 0;
    for (char c : part) value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 255) return which + " is above 255";
    return {};
}

}  // namespace

std::optional<uint32_t> ParseIpv4(std::string_view text, std::string& problem) {
    problem.clear();
    if (text.empty()) {
        problem = "it is empty";
        return std::nullopt;
    }
    // Counting dots first lets "1.2.3." through as four parts; the loop then refuses it as "part 4
    // is empty".
    int parts = 1;
    for (char c : text) parts += c == '.';
    if (parts != PartCount) {
        problem = "it has " + std::to_string(parts) + (parts == 1 ? " part" : " parts") + ", not 4";
        return std::nullopt;
    }
    uint32_t address = 0;
    size_t start = 0;
    for (int i = 1; i <= PartCount; ++i) {
        // The last part runs to the end of the text, and the others end at the next dot, which
        // exists because exactly three dots were counted.
        const size_t dot = i < PartCount ? text.find('.', start) : text.size();
        uint32_t value = 0;
        problem = PartProblem(text.substr(start, dot - start), i, value);
        if (!problem.empty()) return std::nullopt;
        address = address << 8 | value;
        start = dot + 1;
    }
    return address;
}

std::optional<uint32_t> ParseIpv4(std::string_view text) {
    std::string problem;
    return ParseIpv4(text, problem);
}

std::string Ipv4FieldProblem(std::string_view field, std::string_view text) {
    std::string problem;
    if (ParseIpv4(text, problem)) return {};
    return std::string(field) + ": \"" + std::string(text) + "\" is not an IPv4 address (" + problem + ")";
}

std::string FormatIpv4(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
           std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace ryvorn
