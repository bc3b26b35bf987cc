// SPDX-License-Identifier: MIT
#include "views/view_texts.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <string>

#include "views/name_labels.h"

namespace ryvorn {
namespace {

// The table entry holds label numbers counted from 1, so its first value 2 picks "kg". A 0 means
// no unit, 9 runs past the three labels, and index 3 runs past the three-entry table. The cell
// text is right-aligned in nine characters. Without the 0x80 bit it reads NOT AVAIL, and the unit
// is still appended.
TEST(ViewTextsTest, IndicatorCellsShowTheRoundedReadingAndTheLinkedUnit) {
    TLinkData links;
    links.Tables[3] = {2, 0, 9};
    const std::vector<std::string> labels{"g", "kg", "t"};
    EXPECT_EQ(IndicatorUnitLabel(links, labels, 0), "kg");
    EXPECT_EQ(IndicatorUnitLabel(links, labels, 1), std::nullopt);  // label 0: none
    EXPECT_EQ(IndicatorUnitLabel(links, labels, 2), std::nullopt);  // beyond the labels
    EXPECT_EQ(IndicatorUnitLabel(links, labels, 3), std::nullopt);  // beyond the table
    EXPECT_EQ(IndicatorCellText({12345, 2, 0x80}, std::string("kg")), "    12.35 kg");
    EXPECT_EQ(IndicatorCellText({12345, 7, 0x80}, std::nullopt), "    12345");
    EXPECT_EQ(IndicatorCellText({12345, 2, 0x00}, std::string("kg")), "NOT AVAIL kg");
}

// Only registers 3 to 4 (FirstFloat to LastFloat) are read as floats and returned as their raw bit
// pattern. A comma is taken as the decimal point even when no separator is given. Outside that
// range the text must be a whole number, and an empty text counts as 0.
TEST(ViewTextsTest, ExtendedRegisterValuesAreTypedAsFloatsInsideTheFloatRange) {
    TExtRegisterData data;
    data.Count = 10;
    data.FirstFloat = 3;
    data.LastFloat = 4;
    const int32_t bits = std::bit_cast<int32_t>(1.5f);
    EXPECT_EQ(ParseExtRegisterValue(data, 3, "1.5"), bits);
    EXPECT_EQ(ParseExtRegisterValue(data, 4, "1,5"), bits);
    EXPECT_EQ(ParseExtRegisterValue(data, 4, "1,5", ','), bits);
    EXPECT_EQ(ParseExtRegisterValue(data, 3, "x"), std::nullopt);
    EXPECT_EQ(ParseExtRegisterValue(data, 5, "1069547520"), 1069547520);
    EXPECT_EQ(ParseExtRegisterValue(data, 5, "-7"), -7);
    EXPECT_EQ(ParseExtRegisterValue(data, 5, ""), 0);
    EXPECT_EQ(ParseExtRegisterValue(data, 5, "1.5"), std::nullopt);
    // A typed '.' or ',' becomes the given decimal separator, and every other character passes
    // unchanged.
    EXPECT_EQ(ExtRegisterTypedChar('.', ','), ',');
    EXPECT_EQ(ExtRegisterTypedChar(',', '.'), '.');
    EXPECT_EQ(ExtRegisterTypedChar('7', ','), '7');
}

// The same checks run whether or not a comma locale could be set. The skip comes only after the
// old LC_NUMERIC is restored, so later tests never inherit the changed locale.
TEST(ViewTextsTest, ExtendedRegisterFloatsDoNotDependOnTheProcessLocale) {
    TExtRegisterData data;
    data.Count = 4;
    data.FirstFloat = 1;
    data.LastFloat = 4;
    // The GUI takes the user's locale; one with a decimal comma must not break float writes.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    bool commaLocale = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            commaLocale = true;
            break;
        }
    const int32_t bits = std::bit_cast<int32_t>(2.25f);
    // Both separators, a leading sign and the comma locale must all give the same bits. Trailing
    // junk or a lone sign gives no value.
    EXPECT_EQ(ParseExtRegisterValue(data, 2, "2.25", ','), bits);
    EXPECT_EQ(ParseExtRegisterValue(data, 2, "2,25", ','), bits);
    EXPECT_EQ(ParseExtRegisterValue(data, 2, "+2.25"), bits);
    EXPECT_EQ(ParseExtRegisterValue(data, 2, "-2.25"), std::bit_cast<int32_t>(-2.25f));
    EXPECT_EQ(ParseExtRegisterValue(data, 2, "2.25x"), std::nullopt);
    EXPECT_EQ(ParseExtRegisterValue(data, 2, "+"), std::nullopt);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!commaLocale) GTEST_SKIP() << "no locale with a decimal comma is installed";
}

// A name added under 101 titles row 1. A row without a name keeps the space after its number.
TEST(ViewTextsTest, RowTitlesCarryTheNamesOfTheirItems) {
    TExtRegLabels ext;
    ext.Add("Speed", 101);
    EXPECT_EQ(ExtRegisterRowTitle(ext, 1), "1 Speed");
    EXPECT_EQ(ExtRegisterRowTitle(ext, 2), "2 ");
    TIndicatorLabels indicators;
    indicators.Add("Scale", 1);
    EXPECT_EQ(IndicatorRowTitle(indicators, 1), "1 Scale");
    // The register count sets the leading "Reg. n" rows, and the seven fixed titles follow them.
    EXPECT_EQ(RegisterRowTitles(2),
              (std::vector<std::string>{"Reg. 1", "Reg. 2", "SubTotal", "BatchTot.", "Total", "Result",
                                        "Program", "MemFree", "CycleTime(us)"}));
    EXPECT_EQ(RegisterColumnTitles(2), (std::vector<std::string>{"Registers", "Task 1", "Task 2"}));
}

// Values are shown as signed 32-bit numbers, so 0xFFFFFFFF prints as -1, and status 0x22 prints in
// decimal as 34. The last two cells are dashes unless the flag is true, which then shows the Extra
// values.
TEST(ViewTextsTest, ARegisterColumnFillsOnlyTheQueriedGroups) {
    TTaskState task;
    task.Registers[0] = -5;
    task.Registers[1] = 6;
    task.Values = {1, 2, 0xFFFFFFFF, 4};
    task.Status = 0x22;
    task.Extra = {1000, 250};
    using Cells = std::vector<std::optional<std::string>>;
    EXPECT_EQ(RegisterColumn(task, 2, 0x3F, false),
              (Cells{"-5", "6", "1", "2", "-1", "4", "34", "------", "------"}));
    EXPECT_EQ(RegisterColumn(task, 2, 0x3F, true)[7], "1000");
    // With mask 0x03, only the registers and the status are filled. Every group that was not
    // queried gives nullopt rather than an empty text.
    EXPECT_EQ(RegisterColumn(task, 2, 0x03, false),
              (Cells{"-5", "6", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "34", std::nullopt,
                     std::nullopt}));
    // Surrounding spaces are allowed, but fractions and values past the 32-bit range are rejected.
    EXPECT_EQ(ParseRegisterValue(" -12 "), -12);
    EXPECT_EQ(ParseRegisterValue("1.5"), std::nullopt);
    EXPECT_EQ(ParseRegisterValue("99999999999"), std::nullopt);
}

// Builds a filler row with only its task and index set, for pushing the list to its limit.
TResultRow Row(const std::string& task, const std::string& index) {
    TResultRow row;
    row.Task = task;
    row.Index = index;
    return row;
}

// Mask 0b101 takes slots 0 and 2, which get task numbers "1" and "3". Slot 0's value 12345 with
// two decimals becomes "123.45", and its label 2 becomes "kg". The next 998 rows fill the list to
// 1000. The 1001st row drops the oldest one, so the list then starts with task "3".
TEST(ViewTextsTest, ResultRowsTakeTheReturnedSlotsAndKeepTheNewest1000) {
    TResultData data;
    data.SlotCount = 3;
    data.ReturnedMask = 0b101;
    data.Slots[0] = {7, MakeDateTime(2026, 12, 13, 8, 5, 9), 42, 12345, 2, 2};
    data.Slots[2] = {8, TDateTime{}, -1, -5, 0, 9};
    TResultRows rows;
    EXPECT_EQ(rows.Append(data, {"g", "kg"}), 2u);
    ASSERT_EQ(rows.Rows().size(), 2u);
    EXPECT_EQ(rows.Rows()[0],
              (TResultRow{"1", "7", MakeDateTime(2026, 12, 13, 8, 5, 9), "42", "123.45", "kg"}));
    EXPECT_EQ(rows.Rows()[1].Task, "3");
    EXPECT_EQ(rows.Rows()[1].Unit, "");  // label 9 was not read
    for (int i = 0; i < 998; ++i) rows.Append(Row("1", std::to_string(i)));
    EXPECT_EQ(rows.Rows().size(), 1000u);
    EXPECT_EQ(rows.Dropped(), 0u);
    rows.Append(Row("1", "last"));
    EXPECT_EQ(rows.Rows().size(), 1000u);
    EXPECT_EQ(rows.Dropped(), 1u);
    EXPECT_EQ(rows.Rows().front().Task, "3");
    EXPECT_EQ(rows.Rows().back().Index, "last");
}

// Times and dates are zero-padded, and a default TDateTime gives an empty time text.
TEST(ViewTextsTest, ClockTextsAreHoursMinutesSecondsAndDayMonthYear) {
    const TDateTime t = MakeDateTime(2026, 3, 4, 7, 8, 9);
    EXPECT_EQ(ClockTimeText(t), "07:08:09");
    EXPECT_EQ(ClockDateText(t), "04-03-2026");
    EXPECT_EQ(ClockTimeText(TDateTime{}), "");
}

}  // namespace
}  // namespace ryvorn
