// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "device/date_time.h"
#include "device/modules/ext_register_data.h"
#include "device/modules/indicator_data.h"
#include "device/modules/link_data.h"
#include "device/modules/program_data.h"
#include "device/modules/result_data.h"

namespace ryvorn {

class TExtRegLabels;
class TIndicatorLabels;

// ---- registers ----------------------------------------------------------------------

// The rows' titles: "Reg. 1" .. "Reg. r", "SubTotal", "BatchTot.", "Total", "Result",
// "Program", "MemFree", "CycleTime(us)".
std::vector<std::string> RegisterRowTitles(uint32_t registersPerTask);
// "Registers", then "Task 1" .. "Task n".
std::vector<std::string> RegisterColumnTitles(uint32_t taskCount);
// One task's column, top to bottom as the rows above: a group whose query flag is not set
// gives no text (the cell keeps what it had); the extra values show "------" without
// extended task data.
std::vector<std::optional<std::string>> RegisterColumn(const TTaskState& task, uint32_t registersPerTask,
                                                       uint16_t queryFlags, bool extendedTaskData);
// A typed register value: the integer, nullopt for a text that is not one.
std::optional<int32_t> ParseRegisterValue(const std::string& text);

// ---- extended registers and indicators -----------------------------------------------

// "%d %s": n and the name of item n + 100.
std::string ExtRegisterRowTitle(const TExtRegLabels& names, uint16_t number);
// "%d %s": n and the name of indicator n.
std::string IndicatorRowTitle(const TIndicatorLabels& names, uint16_t number);
// A value typed for register `number` (from 1): a float register's single-precision bits,
// otherwise the integer (0 for an empty text); nullopt when the text does not convert.
// The separator is the one the user's locale gives decimals.
std::optional<int32_t> ParseExtRegisterValue(const TExtRegisterData& data, uint16_t number,
                                             const std::string& text, char separator = '.');
// While typing: "." and "," become the locale's decimal separator.
char ExtRegisterTypedChar(char typed, char separator);

// The unit label of indicator index i (from 0): the label number the link table gives the
// indicator unit, when it lies within the labels; nullopt otherwise.
std::optional<std::string> IndicatorUnitLabel(const TLinkData& links, const std::vector<std::string>& labels,
                                              size_t indicator);
// The indicator's reading right-aligned in 9 positions, then a blank and the unit label
// when there is one.
std::string IndicatorCellText(const TIndicatorEntry& entry, const std::optional<std::string>& unit,
                              char separator = '.');

// ---- results -------------------------------------------------------------------------

struct TResultRow {
    std::string Task;  // the slot number, from 1
    std::string Index;
    TDateTime Time;
    std::string Tag;
    std::string Value;
    std::string Unit;
    bool operator==(const TResultRow&) const = default;
};

// The results list: a row per returned slot, the oldest rows dropped beyond 1000.
class TResultRows {
  public:
    static constexpr size_t MaxRows = 1000;

    // The rows a Query returned, in slot order; returns how many were added. Labels are the
    // controller's label list (unit texts), empty when it was not read.
    size_t Append(const TResultData& data, const std::vector<std::string>& labels, char separator = '.');
    void Append(TResultRow row);
    const std::deque<TResultRow>& Rows() const { return Rows_; }
    // Rows taken off the front since the start (a list view drops as many of its own).
    uint64_t Dropped() const { return Dropped_; }
    void Clear() { Rows_.clear(); }

  private:
    std::deque<TResultRow> Rows_;
    uint64_t Dropped_ = 0;
};

// ---- clock ---------------------------------------------------------------------------

// "hh:nn:ss" and "dd-mm-yyyy"; empty texts for a clock that holds no date.
std::string ClockTimeText(const TDateTime& value);
std::string ClockDateText(const TDateTime& value);

}  // namespace ryvorn
