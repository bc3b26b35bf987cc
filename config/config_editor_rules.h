// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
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

// Whether a value editor holds a change. A property that cannot be read has no value to
// compare with: its editor holds a change only once the user has changed the control, so
// an Apply started by another editor never writes the control's default.
bool ValueEditorModified(const TConfigNodePropertyValue& property, int32_t controlValue, bool userChanged);

// "Value not in list N" when the list value is no valid index of its choices (a value that
// is not valid shows no message); empty otherwise.
std::string EnumValueMessage(const TConfigNodePropertyEnum& property);

}  // namespace ryvorn
