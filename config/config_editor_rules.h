// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/config_property.h"

namespace ryvorn {

// The rules the property editors of the configuration page follow, apart from their
// widgets.

// What the number editor lets the user type: values with the property's decimals between
// Minimum and Maximum (Min and Max scaled down by the decimals). A property whose Min is
// not below its Max has no limits of its own, as in a CSV import: the editor then allows
// every 32-bit value.
struct TIntegerEditorRange {
    int Decimals = 0;
    double Minimum = 0;
    double Maximum = 0;
    bool Limited = false;
};
TIntegerEditorRange IntegerEditorRange(const TConfigNodeProperty& property);
// "Minimum value = MIN", a line break, "Maximum value = MAX", with the raw limits.
std::string IntegerEditorHint(const TConfigNodeProperty& property);
// What the editor shows: the value scaled down when it is readable and valid, else 0.
double IntegerEditorShown(const TConfigNodePropertyValue& property);
// The typed number limited to the range, scaled up and rounded to the nearest integer:
// the value the editor stores.
int32_t IntegerEditorStored(const TConfigNodeProperty& property, double typed);

// Whether a value editor holds a change: only once the user has changed the control, so
// an Apply started by another editor never writes what the control shows on its own (0
// for a value that is not valid, a value limited to Min..Max, a cut text). A property
// that cannot be read, or whose value is not valid, has no value to compare with: the
// user's change is the change.
bool ValueEditorModified(const TConfigNodePropertyValue& property, int32_t controlValue, bool userChanged);

// The number typed into the number editor (the decimal separator as the format has it);
// nothing for a field that holds no number yet ("", "-").
std::optional<double> IntegerEditorTyped(const std::string& text, char decimalSeparator);

// "Value not in list N" when the list value is no valid index of its choices (a value that
// is not valid shows no message); empty otherwise.
std::string EnumValueMessage(const TConfigNodePropertyEnum& property);
// The message the list editor gives its property as it shows the value: the "Value not in
// list" message of a readable property, or empty in place of a "Value not in list" message
// that no longer holds; nothing where the message is not the editor's own (a write's).
std::optional<std::string> EnumEditorMessage(const TConfigNodePropertyEnum& property);

}  // namespace ryvorn
