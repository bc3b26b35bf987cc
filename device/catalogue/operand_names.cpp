// SPDX-License-Identifier: MIT
#include "device/catalogue/operand_names.h"

#include <array>
#include <string_view>

namespace ryvorn {

namespace {

// Returned for any value that none of the tables or the extended register range covers.
constexpr std::string_view kUnknown = "?";

// First extended register operand and the last operand value of all.
constexpr int32_t kFirstExtRegOperand = 101;
// Both ends are inclusive; ExtRegToLabel shows value minus 100, so 101 becomes EXT[1] and 1000
// becomes EXT[900].
constexpr int32_t kLastExtRegOperand = 1000;

// 0 .. 14, shared by the source and parameter operands; destinations stop after the registers.
constexpr std::array<std::string_view, 15> kCommonOperands = {
    "VALUE",  "RESULT", "REG. 1", "REG. 2", "REG. 3",   "REG. 4",     "REG. 5", "REG. 6",
    "REG. 7", "REG. 8", "REG. 9", "REG.10", "SUBTOTAL", "BATCHTOTAL", "TOTAL",
};
// A destination takes only entries 0 to 11 of the shared table: VALUE, RESULT and REG. 1 to
// REG.10.
constexpr int32_t kLastRegisterOperand = 11;

// Sources 15 .. 20.
constexpr std::array<std::string_view, 6> kSourceOnlyOperands = {
    "INDICATOR", "RECIPE ABSOLUTE", "RECIPE OFFSET", "COUNTER", "EXTENDED REGISTER", "EXT[EXT(VALUE)]",
};

// Destinations 12 .. 15: a destination cannot be a total, so these take the totals' places.
constexpr std::array<std::string_view, 4> kDestinOnlyOperands = {
    "RECIPE ABSOLUTE",
    "RECIPE OFFSET",
    "EXTENDED REGISTER",
    "EXT[EXT(VALUE)]",
};

// Setup values cover 50 to 53.
constexpr int32_t kFirstSetupValue = 50;
constexpr std::array<std::string_view, 4> kSetupValues = {
    "BUSLINK ADDRESS",
    "STEP SIZE",
    "DECIMAL POINT",
    "MAXLOAD",
};

// Weigher values cover 75 to 91.
constexpr int32_t kFirstWeigherValue = 75;
constexpr std::array<std::string_view, 17> kWeigherValues = {
    "STATUS",           "GROSS*10",    "GROSS", "FILTERED GROSS*10",
    "FILTERED GROSS",   "NET*10",      "NET",   "FILTERED NET*10",
    "FILTERED NET",     "TARE*10",     "TARE",  "MRANGE WEIGHT*10",
    "MRANGE WEIGHT",    "MRANGE STEP", "ADC",   "MVOLT",
    "TRANSDUCER MVOLT",
};

// The index is computed in 64 bits so that value minus first cannot overflow for extreme inputs.
// For example, value 77 with first 75 gives index 2, which is "GROSS". On a miss it returns false
// and leaves text untouched.
template <std::size_t N>
bool Lookup(const std::array<std::string_view, N>& table, int32_t first, int32_t value, std::string& text) {
    const int64_t index = int64_t{value} - first;
    if (index < 0 || index >= static_cast<int64_t>(N)) return false;
    text = table[static_cast<std::size_t>(index)];
    return true;
}

bool IsExtRegOperand(int32_t value) { return value >= kFirstExtRegOperand && value <= kLastExtRegOperand; }

}  // namespace

// The ranges do not overlap: 0 to 14, 15 to 20, 50 to 53, 75 to 91, then 101 to 1000. Values in
// the gaps, such as 30, give "?".
std::string SourceOperandText(int32_t value, const TSbcNameLists& names) {
    std::string text;
    if (Lookup(kCommonOperands, 0, value, text)) return text;
    // Source-only operands begin right after the shared ones, at 15.
    if (Lookup(kSourceOnlyOperands, static_cast<int32_t>(kCommonOperands.size()), value, text)) return text;
    if (Lookup(kSetupValues, kFirstSetupValue, value, text)) return text;
    if (Lookup(kWeigherValues, kFirstWeigherValue, value, text)) return text;
    if (IsExtRegOperand(value)) return ExtRegToLabel(value, names);
    return std::string(kUnknown);
}

// The same number can name something different here: 12 is RECIPE ABSOLUTE for a destination but
// SUBTOTAL for a source.
std::string DestinOperandText(int32_t value, const TSbcNameLists& names) {
    std::string text;
    if (value >= 0 && value <= kLastRegisterOperand)
        return std::string(kCommonOperands[static_cast<std::size_t>(value)]);
    if (Lookup(kDestinOnlyOperands, kLastRegisterOperand + 1, value, text)) return text;
    if (IsExtRegOperand(value)) return ExtRegToLabel(value, names);
    return std::string(kUnknown);
}

// A parameter operand accepts only the shared operands 0 to 14 and extended registers, not setup
// or weigher values.
std::string ParameterOperandText(int32_t value, const TSbcNameLists& names) {
    std::string text;
    if (Lookup(kCommonOperands, 0, value, text)) return text;
    if (IsExtRegOperand(value)) return ExtRegToLabel(value, names);
    return std::string(kUnknown);
}

std::string SetupValueText(int32_t value) {
    std::string text;
    return Lookup(kSetupValues, kFirstSetupValue, value, text) ? text : std::string(kUnknown);
}

std::string WeigherValueText(int32_t value) {
    std::string text;
    return Lookup(kWeigherValues, kFirstWeigherValue, value, text) ? text : std::string(kUnknown);
}

// Resolves the label against the name lists returned by SbcModule_InstalledLists.
std::string ExtRegToLabel(int32_t value) { return ExtRegToLabel(value, *SbcModule_InstalledLists()); }

// The first entry whose Item equals value supplies the name. Without a match, or without a list,
// the label is EXT[value - 100], computed in 64 bits. No range check is made here; the callers
// test IsExtRegOperand first.
std::string ExtRegToLabel(int32_t value, const TSbcNameLists& names) {
    if (names.ExtRegNames)
        for (const auto& entry : *names.ExtRegNames)
            if (entry.Item == value) return entry.Name;
    return "EXT[" + std::to_string(int64_t{value} - 100) + "]";
}

}  // namespace ryvorn
