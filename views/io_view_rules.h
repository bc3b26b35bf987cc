// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/modules/io_data.h"

namespace ryvorn {

class TIoLabels;

// The I/O page's rules, without widgets.
//
// One numbering everywhere: an I/O is named by its I/O number, first number + 1 ..
// first number + size of its kind; I/O number n is bit n - 1 of the controller's bit
// space. The rows, the marker dialog, the Set and Reset lists, the names in the .QIO file
// and the direct reads and switches of single I/O all use that number.

enum class TIoKind : int { Inputs = 0, Outputs = 1, Markers = 2 };

struct TIoRange {
    uint16_t First = 0;  // the first number: the kind's I/O numbers start at First + 1
    uint16_t Size = 0;   // in bits
};

TIoRange IoRangeOf(const TIoData& data, TIoKind kind);
// "Inputs", "Outputs" or "Markers".
const char* IoKindCaption(TIoKind kind);

// Collapsed: one row per state byte. A size that is not a multiple of 8 keeps its last I/O
// in a last, partly used row.
size_t CollapsedRowCount(const TIoRange& range);
// Row r (from 1): "first + 8r - 7-first + 8r".
std::string CollapsedRowLabel(const TIoRange& range, size_t row);
// Eight "0"/"1", bit 0 first.
std::string BinText(uint8_t state);
// A blank and two upper-case hex digits.
std::string HexText(uint8_t state);
// The state byte of row r (from 1) of a kind: the r-th byte of the kind's Query group;
// nullopt when the group holds no such byte.
std::optional<uint8_t> CollapsedState(const TIoData& data, TIoKind kind, size_t row);

// Expanded: row r (from 1) shows I/O number first + r.
inline int32_t ExpandedNumber(const TIoRange& range, size_t row) {
    return static_cast<int32_t>(range.First + row);
}

// The marker numbers the "Marker Set/Reset" dialog of row r (from 1) shows: box j (from 0)
// is marker first + 8r - 7 + j.
int32_t MarkerOfBox(const TIoRange& markers, size_t row, int box);

// What a change of a row's state byte asks of the controller: the newly set bits' I/O
// numbers (Set list) and the newly cleared bits' (Reset list), in bit order.
struct TIoSwitch {
    std::vector<uint16_t> Set;
    std::vector<uint16_t> Reset;
    bool Empty() const { return Set.empty() && Reset.empty(); }
};
TIoSwitch MarkerSwitch(const TIoRange& markers, size_t row, uint8_t before, uint8_t after);

// The question of a double click on a marker row: "[name] Turn on?" or "[name] Turn off?"
// when it is on; the name is the marker's name or "Marker <number>".
std::string MarkerQuestion(const TIoLabels& names, int32_t number, bool on);

// The printout's three bands: INPUT, OUTPUT, MERKER, each line "%4d   %s". A name goes to
// the inputs up to the first output number, to the outputs up to the first marker number,
// to the markers after that.
struct TIoPrintBands {
    std::vector<std::string> Inputs;
    std::vector<std::string> Outputs;
    std::vector<std::string> Markers;
};
TIoPrintBands IoPrintBands(const TIoLabels& names, const TIoData& data);

// Colours as red, green, blue.
struct TRgb {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TRgb&) const = default;
};
inline constexpr TRgb OfflineGridColour{128, 128, 128};
// The grid's colour on-line.
TRgb IoGridColour(TIoKind kind);
// An expanded description cell's background and text for the I/O's state.
TRgb IoCellBackground(TIoKind kind, bool on);
TRgb IoCellText(TIoKind kind, bool on);

}  // namespace ryvorn
