// SPDX-License-Identifier: MIT
#include "firmware/update_parameters.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "base/ipv4_text.h"

namespace ryvorn {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The prefix must be given in upper case: only the text side is upper-cased, so "+U" matches
    // "+u" and "+U", but a lower-case prefix would match nothing.
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

template <class T>
bool ParseWhole(std::string_view text, T& value, int base) {
    // from_chars reads no sign for unsigned types, no blanks and no base prefix, and a value too
    // large for T gives result_out_of_range, so each of these returns false; the end check refuses
    // trailing characters, so "12x" is not 12.
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string TrimmedText(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// "$1F40" and "0x1F40" both give 8000 and "8000" gives 8000 too; "$" alone leaves an empty text
// and is refused.
bool ParseUpdateOffset(std::string_view text, std::uint32_t& offset) {
    if (!text.empty() && text.front() == '$') return ParseWhole(text.substr(1), offset, 16);
    if (StartsWithNoCase(text, "0X")) return ParseWhole(text.substr(2), offset, 16);
    return ParseWhole(text, offset, 10);
}

TUpdateParameter ParseUpdateParameter(std::string_view line) {
    using K = TUpdateParameterKind;
    const std::string text = TrimmedText(line);
    TUpdateParameter p;
    const struct {
        const char* Name;
        K Kind;
    } flags[] = {{"+U", K::AutoStart},   {"+E", K::CloseWhenDone}, {"+C", K::ChecksumOn},
                 {"-C", K::ChecksumOff}, {"+R", K::StartTargetOn}, {"-R", K::StartTargetOff}};
    // The switch flags match only a whole two-character line, so "+UX" falls through to the value
    // names and ends illegal.
    for (const auto& f : flags)
        if (text.size() == 2 && StartsWithNoCase(text, f.Name)) {
            p.Kind = f.Kind;
            return p;
        }
    const struct {
        const char* Name;
        K Kind;
    } values[] = {{"FILE=", K::File}, {"ADDR=", K::Address}, {"OFF=", K::Offset}, {"PROC=", K::Processor}};
    // The name is compared without case and the rest after "=" is trimmed: "file=  a.bin " gives
    // File with "a.bin".
    for (const auto& v : values) {
        const std::string_view name(v.Name);
        if (!StartsWithNoCase(text, name)) continue;
        const std::string value = TrimmedText(std::string_view(text).substr(name.size()));
        switch (v.Kind) {
            case K::File:
            case K::Address:
                if (value.empty()) return p;
                p.Text = value;
                break;
            case K::Offset:
                if (!ParseUpdateOffset(value, p.Number)) return p;
                break;
            default:
                // PROC= takes a decimal 0, 1 or 2 only; "PROC=3" and "PROC=$1" both stay Illegal.
                if (!ParseWhole(std::string_view(value), p.Number, 10) || p.Number > 2) return p;
                break;
        }
        p.Kind = v.Kind;
        return p;
    }
    return p;
}

// Tokens are runs of non-blank characters; a later "I:" or "V:" token replaces an earlier one, and
// a token of just "I:" gives an empty id code.
std::optional<TSearchLineDevice> ParseSearchLine(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    if (tokens.empty()) return std::nullopt;
    TSearchLineDevice d;
    d.Address = std::string(tokens.front());
    for (std::size_t t = 1; t < tokens.size(); ++t) {
        if (StartsWithNoCase(tokens[t], "I:")) d.IdCode = std::string(tokens[t].substr(2));
        if (StartsWithNoCase(tokens[t], "V:")) d.Version = std::string(tokens[t].substr(2));
    }
    return d;
}

bool ParseDeviceAddress(std::string_view text, std::int32_t& address) {
    const std::string trimmed = TrimmedText(text);
    // Any dot selects the IPv4 form, so "5." is not read as station 5; an address that parses to
    // zero is refused.
    if (trimmed.find('.') != std::string::npos) {
        const std::optional<std::uint32_t> ip = ParseIpv4(trimmed);
        if (!ip || *ip == 0) return false;
        address = static_cast<std::int32_t>(*ip);
        return true;
    }
    unsigned station = 0;
    if (!ParseWhole(std::string_view(trimmed), station, 10) || station > 255) return false;
    address = static_cast<std::int32_t>(station);
    return true;
}

}  // namespace ryvorn
