// SPDX-License-Identifier: MIT
#include "device/catalogue/formatter_kind.h"

#include <array>

namespace ryvorn {

namespace {

// In enumerator order.
constexpr std::array<std::string_view, kFormatterKindCount> kNames = {
    "",
    "dpParamLabel",
    "dpParamOption",
    "dpParamOnOff",
    "dpParamNetGrs",
    "dpParamInOut",
    "dpParamSource",
    "dpParamDestin",
    "dpParameter",
    "dpParamSetup",
    "dpParamWeigher",
    "dpParamOperan",
    "dpParamOperanXYZ",
    "dpParamResult",
    "dpParamFormat",
    "dpParamScale",
    "dpParamIO",
    "dpParamConvert",
    "dpParamString",
    "dpParamAbsRel",
    "dpParamJump",
    "dpParamBranch",
    "dpParamReset",
    "dpParamPhase",
    "dpParamZeroAction",
    "dpParamTareAction",
    "dpParamStorage",
    "dpFileMode",
    "dpParamDirective",
    "dpParamType",
    "dpParamCommand",
    "dpParamThreadControl",
    "dpParamThreadMode",
    "dpParamResultSave",
};

}  // namespace

// The index into kNames is the enumerator's value, so None (0) gives the empty text; a value past
// the table gives the empty view instead of reading beyond the array.
std::string_view FormatterKindName(TFormatterKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return index < kNames.size() ? kNames[index] : std::string_view{};
}

// The exact, case-sensitive search starts at 1 and so skips None's empty entry; for example,
// "dpParamIO" matches entry 16 and returns dpParamIO.
std::optional<TFormatterKind> FormatterKindFromName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (std::size_t i = 1; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<TFormatterKind>(i);
    return std::nullopt;
}

}  // namespace ryvorn
