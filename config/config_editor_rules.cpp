// SPDX-License-Identifier: MIT
#include "config/config_editor_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ryvorn {

namespace {

double Scale(int decimals) { return std::pow(10.0, decimals); }

}  // namespace

// Min and Max are the raw stored integers; dividing them by 10 to the power of the decimals gives
// the limits the user types. For example, Decimals 2, Min 0 and Max 1500 give Minimum 0 and
// Maximum 15.0. When Min equals Max (both 0, say), the whole int32 range is scaled down instead.
TIntegerEditorRange IntegerEditorRange(const TConfigNodeProperty& property) {
    TIntegerEditorRange range;
    range.Decimals = property.Decimals();
    range.Limited = property.Min < property.Max;
    const double scale = Scale(range.Decimals);
    const double low = range.Limited ? property.Min : std::numeric_limits<int32_t>::min();
    const double high = range.Limited ? property.Max : std::numeric_limits<int32_t>::max();
    range.Minimum = low / scale;
    range.Maximum = high / scale;
    return range;
}

std::string IntegerEditorHint(const TConfigNodeProperty& property) {
    return "Minimum value = " + std::to_string(property.Min) +
           "\nMaximum value = " + std::to_string(property.Max);
}

double IntegerEditorShown(const TConfigNodePropertyValue& property) {
    if (!property.Readable() || !property.Valid()) return 0;
    return property.Value() / Scale(property.Decimals());
}

int32_t IntegerEditorStored(const TConfigNodeProperty& property, double typed) {
    const TIntegerEditorRange range = IntegerEditorRange(property);
    // A NaN would pass through std::clamp unchanged, because every comparison with NaN is false,
    // and converting it to an integer is undefined, so it is turned into 0 first.
    if (std::isnan(typed)) typed = 0;
    const double limited = std::clamp(typed, range.Minimum, range.Maximum);
    // The typed value is limited in shown units and then scaled back to raw units. For example,
    // with Decimals 2, 12.345 becomes 1234.5, which std::round takes away from zero to 1235.
    const double scaled = std::round(limited * Scale(range.Decimals));
    // The scaled limits are 32-bit values; rounding cannot leave them.
    return static_cast<int32_t>(
        std::clamp<double>(scaled, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool ValueEditorModified(const TConfigNodePropertyValue& property, int32_t controlValue, bool userChanged) {
    if (!userChanged) return false;
    // Without a readable, valid value to compare with, any change the user made counts.
    if (!property.Readable() || !property.Valid()) return true;
    return controlValue != property.Value();
}

std::optional<double> IntegerEditorTyped(const std::string& text, char decimalSeparator) {
    std::string number = text;
    for (char& c : number) {
        // With ',' as the separator, "12,5" becomes "12.5" and gives 12.5, while "12.5" is
        // refused. When the separator is '.', this first branch takes every dot, so nothing is
        // refused.
        if (c == decimalSeparator) {
            c = '.';
        } else if (c == '.') {
            return std::nullopt;  // not this format's separator
        }
    }
    double value = 0;
    const char* last = number.data() + number.size();
    const auto [end, error] = std::from_chars(number.data(), last, value);
    // std::from_chars fails on text that holds no number yet, such as "" or "-", and the editor
    // then gets nothing.
    if (error != std::errc()) return std::nullopt;
    // A separator typed last ("12.") still means the number before it.
    if (end != last && !(end + 1 == last && *end == '.')) return std::nullopt;
    return value;
}

std::string EnumValueMessage(const TConfigNodePropertyEnum& property) {
    if (!property.Valid()) return {};
    const int32_t value = property.Value();
    // A valid index must be non-negative, below the number of items and not above Max. For
    // example, with three items and Max 1, a value of 2 gives "Value not in list 2".
    if (value >= 0 && value < static_cast<int32_t>(property.Items.size()) && value <= property.Max) return {};
    return "Value not in list " + std::to_string(value);
}

std::optional<std::string> EnumEditorMessage(const TConfigNodePropertyEnum& property) {
    static const std::string NotInList = "Value not in list ";
    if (property.Readable()) {
        std::string message = EnumValueMessage(property);
        if (!message.empty()) return message;
    }
    // rfind at position 0 is a prefix test. An old "Value not in list" message whose value is now
    // in range, or whose property is unreadable, is replaced by an empty message, while any other
    // message is left alone.
    if (property.Message().rfind(NotInList, 0) == 0) return std::string();
    return std::nullopt;
}

}  // namespace ryvorn
