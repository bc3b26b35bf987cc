// SPDX-License-Identifier: MIT
#include "firmware/image_info_values.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "base/hex_text.h"
#include "firmware/update_manager.h"

namespace ryvorn {

namespace {

constexpr std::string_view Blanks = " \t";

// Only spaces and tabs count as blanks. A text of blanks alone gives an empty view; " 12\t" gives
// "12".
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// The syntax the INI reader takes for an integer, whatever its size: a number too large
// for it is out of range, not "not a number".
bool IsIntegerText(std::string_view text) {
    text = Trim(text);
    // A sign is taken only before decimal digits, so "-$10" and "0x-1" are refused. A prefix or
    // sign with no digits after it ("$", "-") leaves the text empty and is refused too.
    bool hex = false;
    if (text.starts_with('$')) {
        hex = true;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        hex = true;
        text.remove_prefix(2);
    } else if (text.starts_with('-') || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    return !text.empty() && std::all_of(text.begin(), text.end(), [hex](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9';
    });
}

// An integer text (its syntax checked) whose digits are all zero, whatever its length.
bool IsZeroText(std::string_view text) {
    // This is only meaningful after IsIntegerText passed: every character left is then a digit, so
    // any character outside the prefix, sign, blank and zero set is a nonzero digit. "0x000" and
    // "-0" count as zero.
    return text.find_first_not_of("0$xX+- \t") == std::string_view::npos;
}

// Hexadecimal digits only, at most 32 bits once leading zeros are gone.
bool IsHexId(std::string_view digits) {
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return false;
    // Leading zeros don't count toward the 32 bits. "000012345678" has 8 significant digits and
    // passes, "123456789" has 9 and fails, and "0000" finds no significant digit and passes.
    const auto significant = digits.find_first_not_of('0');
    return significant == std::string_view::npos || digits.size() - significant <= 8;
}

std::string RangeText(const TInfoValueRange& range) {
    const auto text = [&range](std::int64_t v) {
        // The "$" form is used only above 9, where hexadecimal and decimal differ. A Min of 0
        // always shows as plain "0".
        return range.Hex && v > 9 ? "$" + HexDigits(static_cast<unsigned long long>(v), 1)
                                  : std::to_string(v);
    };
    return "(" + text(range.Min) + " to " + text(range.Max) + ")";
}

}  // namespace

TImageInfoValues::TImageInfoValues(const TIniFile& ini, std::string fileName)
    : Ini_(ini), FileName_(std::move(fileName)) {}

void TImageInfoValues::Refuse(std::string_view section, std::string_view key, const std::string& value,
                              const std::string& why) const {
    throw EImageInfoValue("Image information " + FileName_ + ": [" + std::string(section) + "] \"" +
                          std::string(key) + "\" = \"" + value + "\" " + why);
}

std::int64_t TImageInfoValues::Integer(std::string_view section, std::string_view key, std::int64_t def,
                                       const TInfoValueRange& range) const {
    // A key that is present but empty is not missing: IsIntegerText("") is false, so it is refused
    // as "not a number".
    if (!Ini_.ValueExists(section, key)) return def;
    const std::string text = Ini_.ReadString(section, key, "");
    if (!IsIntegerText(text)) Refuse(section, key, text, "is not a number");
    std::int64_t value = 0;
    // Refuse throws, so syntax is checked first. A well-formed number that ParseIniInteger cannot
    // hold is reported as out of range, not as "not a number".
    if (!ParseIniInteger(text, value) || value < range.Min || value > range.Max)
        Refuse(section, key, text, "is out of range " + RangeText(range));
    return value;
}

bool TImageInfoValues::Boolean(std::string_view section, std::string_view key, bool def) const {
    if (!Ini_.ValueExists(section, key)) return def;
    const std::string text = Ini_.ReadString(section, key, "");
    if (!IsIntegerText(text)) Refuse(section, key, text, "is not a number");
    // Any nonzero integer is true, "-1" and "$FF" included.
    return !IsZeroText(text);
}

int TImageInfoValues::Processor(std::string_view section, std::string_view key, std::string_view def) const {
    // A missing key yields def, which goes through the same lookup, so an unknown default is
    // refused as well.
    const std::string name = Ini_.ReadString(section, key, def);
    const int index = ProcessorIndex(name);
    if (index == prNone) Refuse(section, key, name, "is not a processor name (H8, ARM7, CORTEX-M3)");
    return index;
}

std::string TImageInfoValues::HardwareId(std::string_view section, std::string_view key) const {
    const std::string text = Ini_.ReadString(section, key, "");
    // The check runs on the trimmed text, but the text is returned as read, blanks included; a
    // blank-only value passes as empty.
    if (!Trim(text).empty() && !IsHexId(Trim(text)))
        Refuse(section, key, text, "is not a hexadecimal id code of at most 32 bits");
    return text;
}

std::string TImageInfoValues::HardwareIdList(std::string_view section, std::string_view key) const {
    const std::string text = Ini_.ReadString(section, key, "");
    std::string_view rest = Trim(text);
    if (rest.ends_with(';')) rest.remove_suffix(1);
    // This tests the whole text, not rest. A lone ";" therefore goes on to the loop, where its
    // empty piece fails IsHexId and is refused.
    if (Trim(text).empty()) return text;
    bool ok = true;
    // Each piece between ";" is trimmed and checked, stopping at the first failure. For "1A; 2B
    // ;", the end ";" is already gone, so "1A" and then "2B" pass. "1A;;2B" fails on its empty
    // middle piece.
    while (ok) {
        const auto end = rest.find(';');
        ok = IsHexId(Trim(rest.substr(0, end)));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (!ok)
        Refuse(section, key, text,
               "is not a list of hexadecimal id codes of at most 32 bits separated by \";\"");
    return text;
}

}  // namespace ryvorn
