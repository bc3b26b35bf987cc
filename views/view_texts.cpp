// SPDX-License-Identifier: MIT
#include "views/view_texts.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "device/fixed_point_text.h"
#include "device/modules/indicator_text.h"
#include "views/name_labels.h"

namespace ryvorn {

namespace {

// Only blanks are trimmed, not tabs. Example: "  12 " gives "12".
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<int32_t> ParseInteger(const std::string& typed) {
    const std::string text = Trimmed(typed);
    if (text.empty()) return std::nullopt;
    const char* begin = text.data();
    // from_chars does not accept a leading '+', so it is skipped here. "+-5" then still fails.
    if (*begin == '+') ++begin;
    int32_t value = 0;
    const auto [ptr, error] = std::from_chars(begin, text.data() + text.size(), value);
    // The whole text must convert: "12a" and values outside int32 give nullopt.
    if (error != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Example: 7 and "Pump" give "7 Pump".
std::string Titled(uint16_t number, const std::string& name) { return std::to_string(number) + " " + name; }

}  // namespace

std::vector<std::string> RegisterRowTitles(uint32_t registersPerTask) {
    std::vector<std::string> rows;
    // Example: 2 registers per task give "Reg. 1", "Reg. 2" and the seven fixed titles, 9 rows in
    // all.
    for (uint32_t r = 1; r <= registersPerTask; ++r) rows.push_back("Reg. " + std::to_string(r));
    for (const char* title :
         {"SubTotal", "BatchTot.", "Total", "Result", "Program", "MemFree", "CycleTime(us)"})
        rows.emplace_back(title);
    return rows;
}

std::vector<std::string> RegisterColumnTitles(uint32_t taskCount) {
    std::vector<std::string> columns{"Registers"};
    for (uint32_t t = 1; t <= taskCount; ++t) columns.push_back("Task " + std::to_string(t));
    return columns;
}

std::vector<std::optional<std::string>> RegisterColumn(const TTaskState& task, uint32_t registersPerTask,
                                                       uint16_t flags, bool extended) {
    std::vector<std::optional<std::string>> column;
    // Each group pushes exactly one entry, empty when its flag bit is clear. Registers use 0x02,
    // the first three values 0x04, the fourth 0x08, the status 0x01, and the two extras 0x10 and
    // 0x20.
    const auto group = [&](uint16_t bit, std::string text) {
        column.push_back(flags & bit ? std::optional(std::move(text)) : std::nullopt);
    };
    // When the task holds fewer registers than registersPerTask, the column is shorter than the
    // row titles.
    for (uint32_t r = 0; r < registersPerTask && r < task.Registers.size(); ++r)
        group(0x02, std::to_string(task.Registers[r]));
    for (size_t v = 0; v < 3; ++v) group(0x04, std::to_string(static_cast<int32_t>(task.Values[v])));
    group(0x08, std::to_string(static_cast<int32_t>(task.Values[3])));
    group(0x01, std::to_string(task.Status));
    for (size_t e = 0; e < 2; ++e)
        group(static_cast<uint16_t>(0x10 << e),
              extended ? std::to_string(task.Extra[e]) : std::string("------"));
    return column;
}

std::optional<int32_t> ParseRegisterValue(const std::string& text) { return ParseInteger(text); }

std::string ExtRegisterRowTitle(const TExtRegLabels& names, uint16_t number) {
    // The name is looked up under number + ItemOffset, while the title shows the number itself.
    return Titled(number, names.NameOf(number + TExtRegLabels::ItemOffset));
}

std::string IndicatorRowTitle(const TIndicatorLabels& names, uint16_t number) {
    return Titled(number, names.NameOf(number));
}

std::optional<int32_t> ParseExtRegisterValue(const TExtRegisterData& data, uint16_t number,
                                             const std::string& typed, char separator) {
    std::string text = Trimmed(typed);
    // Empty text means 0 only for an integer register; a float register needs a number.
    if (!data.IsFloat(number)) {
        if (text.empty()) return 0;
        return ParseInteger(text);
    }
    if (text.empty()) return std::nullopt;
    // The locale's separator, whichever of "." and "," was typed.
    for (char& c : text)
        if (c == separator || c == ',') c = '.';
    // Not strtof: it follows the process locale, and the GUI runs under the user's, where
    // the decimal separator may be a comma.
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    float value = 0;
    // The general format accepts both fixed and exponent notation, so "1e3" converts.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end != last) return std::nullopt;
    // The float's bit pattern is returned: 1.0f gives 0x3F800000, which is 1065353216.
    return std::bit_cast<int32_t>(value);
}

char ExtRegisterTypedChar(char typed, char separator) {
    return typed == '.' || typed == ',' ? separator : typed;
}

std::optional<std::string> IndicatorUnitLabel(const TLinkData& links, const std::vector<std::string>& labels,
                                              size_t indicator) {
    // Table 3 of the link data holds the unit label numbers, counted from 1. Example: label 2
    // gives labels[1]; 0 or a number past the list gives nullopt.
    const auto& units = links.Tables[3];
    if (indicator >= units.size()) return std::nullopt;
    const uint16_t label = units[indicator];
    if (label < 1 || label > labels.size()) return std::nullopt;
    return labels[label - 1u];
}

std::string IndicatorCellText(const TIndicatorEntry& entry, const std::optional<std::string>& unit,
                              char separator) {
    std::string text = IndicatorText(entry, 9, separator);
    if (unit) text += " " + *unit;
    return text;
}

size_t TResultRows::Append(const TResultData& data, const std::vector<std::string>& labels, char separator) {
    size_t added = 0;
    // Only slots within both SlotCount and MaxSlots whose bit is set in ReturnedMask become rows.
    for (size_t slot = 0; slot < data.SlotCount && slot < TResultData::MaxSlots; ++slot) {
        if (!(data.ReturnedMask & (1u << slot))) continue;
        const TResultSlot& s = data.Slots[slot];
        TResultRow row{std::to_string(slot + 1),
                       std::to_string(s.Index),
                       s.Time,
                       std::to_string(s.Tag),
                       ValToStr(s.Value, s.Decimals(), 0, separator),
                       std::string()};
        // Unit 0 means no unit; a number past the label list also leaves the unit empty.
        if (s.Unit != 0 && s.Unit <= labels.size()) row.Unit = labels[s.Unit - 1u];
        Append(std::move(row));
        ++added;
    }
    return added;
}

void TResultRows::Append(TResultRow row) {
    Rows_.push_back(std::move(row));
    // The oldest rows go first. Dropped_ counts them for the object's lifetime, and Clear does not
    // reset it.
    while (Rows_.size() > MaxRows) {
        Rows_.pop_front();
        ++Dropped_;
    }
}

std::string ClockTimeText(const TDateTime& v) {
    if (!v.IsSet()) return {};
    char text[16];
    // snprintf truncates to the buffer rather than overrunning it.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", v.Hour, v.Minute, v.Second);
    return text;
}

std::string ClockDateText(const TDateTime& v) {
    if (!v.IsSet()) return {};
    char text[24];
    std::snprintf(text, sizeof text, "%02u-%02u-%04d", v.Day, v.Month, v.Year);
    return text;
}

}  // namespace ryvorn
