// SPDX-License-Identifier: MIT
#include "config/config_text.h"

#include <cstdlib>
#include <limits>

#include "base/ipv4_text.h"

namespace ryvorn {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A magnitude of at most d digits is padded with zeros to d + 1 digits so that one digit stands
// before the separator: 7 with 3 decimals gives "0007", then "0.007".
std::string FixedPointText(int64_t value, int decimals, char separator) {
    const bool negative = value < 0;
    // The magnitude as unsigned, so the most negative value has one too.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (decimals > 0) {
        const size_t d = static_cast<size_t>(decimals);
        if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
        digits.insert(digits.size() - d, 1, separator);
    }
    return negative ? "-" + digits : digits;
}

TNumberParse ParseFixedPoint(std::string_view text, int decimals, char separator, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    // Only one leading sign is taken; a second sign or a blank stops the digits, and the text is
    // then refused below.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // The integer part, then the decimals the value keeps, then one more to round with.
    uint64_t magnitude = 0;
    size_t digits = 0;
    bool tooLarge = false;
    // Past 2^40 the digits are still counted but no longer added, so the uint64_t never overflows;
    // that magnitude is far beyond 32 bits even before the decimals are scaled in, so the result
    // is OutOfRange.
    const auto take = [&](char c) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        if (magnitude > (uint64_t{1} << 40)) tooLarge = true;
    };
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
        if (!tooLarge) take(text[i]);
    }
    int kept = 0;
    bool roundUp = false;
    // With no decimals, or a separator of '\0', a separator in the text is left unread and makes
    // the text Unparsable. Digits after the separator count too, so ".5" parses.
    if (i < text.size() && text[i] == separator && decimals > 0) {
        ++i;
        for (size_t position = 0; i < text.size() && IsDigit(text[i]); ++i, ++digits, ++position) {
            if (static_cast<int>(position) < decimals) {
                if (!tooLarge) take(text[i]);
                ++kept;
            } else if (static_cast<int>(position) == decimals) {
                // Only the first digit past the kept decimals decides the rounding; any later
                // digits are read and dropped.
                roundUp = text[i] >= '5';
            }
        }
    }
    if (digits == 0 || i != text.size()) return TNumberParse::Unparsable;
    if (tooLarge) return TNumberParse::OutOfRange;
    // Missing decimals are filled in as zeros: "12.5" with 2 decimals keeps 125 and becomes 1250.
    // "12.345" keeps 1234, and the 5 rounds it to 1235.
    for (; kept < decimals; ++kept) magnitude *= 10;
    // The rounding is added to the magnitude before the sign, so halves round away from zero. The
    // 32-bit check comes after it, because rounding up can pass the limit.
    if (roundUp) ++magnitude;
    const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (signedValue < std::numeric_limits<int32_t>::min() ||
        signedValue > std::numeric_limits<int32_t>::max())
        return TNumberParse::OutOfRange;
    value = static_cast<int32_t>(signedValue);
    return TNumberParse::Ok;
}

std::optional<uint32_t> ParseDottedAddress(std::string_view text) { return ParseIpv4(text); }

std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out.push_back(c);
        } else {
            // Each byte from 0x80 to 0xFF becomes two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | u >> 6));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

std::string Utf8ToLatin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        uint32_t code = u;
        if (u >= 0xC0 && u < 0xE0) {
            length = 2;
            code = u & 0x1F;
        } else if (u >= 0xE0 && u < 0xF0) {
            length = 3;
            code = u & 0x0F;
        } else if (u >= 0xF0) {
            length = 4;
            code = u & 0x07;
        } else if (u >= 0x80) {
            code = '?';  // a stray continuation byte
        }
        // A sequence cut short by the end of the text, or broken by a byte that is not a
        // continuation byte, yields one "?" and moves on by a single byte. The bytes that follow
        // are then read again on their own.
        bool complete = i + length <= text.size();
        for (size_t k = 1; complete && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) complete = false;
            code = code << 6 | (next & 0x3F);
        }
        if (!complete) {
            out.push_back('?');
            ++i;
            continue;
        }
        // A character above 0xFF lies outside Latin-1 and becomes "?".
        out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
        i += length;
    }
    return out;
}

}  // namespace ryvorn
