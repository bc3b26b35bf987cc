// SPDX-License-Identifier: MIT
#include "views/io_view_rules.h"

#include <cstdio>

#include "views/name_labels.h"

namespace ryvorn {

// A kind outside the three cases gives a value-initialised range.
TIoRange IoRangeOf(const TIoData& data, TIoKind kind) {
    switch (kind) {
        case TIoKind::Inputs: return {data.FirstInput(), data.InputSize()};
        case TIoKind::Outputs: return {data.FirstOutput(), data.OutputSize()};
        case TIoKind::Markers: return {data.FirstMarker(), data.MarkerSize()};
    }
    return {};
}

const char* IoKindCaption(TIoKind kind) {
    switch (kind) {
        case TIoKind::Inputs: return "Inputs";
        case TIoKind::Outputs: return "Outputs";
        case TIoKind::Markers: return "Markers";
    }
    return "";
}

// Each row holds eight items, and the count rounds up: a size of 20 needs 3 rows.
size_t CollapsedRowCount(const TIoRange& range) { return (static_cast<size_t>(range.Size) + 7) / 8; }

// Rows count from 1 and end at First + 8*row. For First 100, row 2 ends at 116 and is labelled
// "109-116".
std::string CollapsedRowLabel(const TIoRange& range, size_t row) {
    const size_t last = range.First + 8 * row;
    return std::to_string(last - 7) + "-" + std::to_string(last);
}

// Bit 0 is the leftmost character, so state 0x01 reads "10000000".
std::string BinText(uint8_t state) {
    std::string text(8, '0');
    for (int bit = 0; bit < 8; ++bit)
        if (state & (1u << bit)) text[static_cast<size_t>(bit)] = '1';
    return text;
}

// The four-byte buffer holds a space, two upper-case digits and the terminator: 0x0A gives " 0A".
std::string HexText(uint8_t state) {
    char text[4];
    std::snprintf(text, sizeof text, " %02X", state);
    return text;
}

// Row 1 reads Entries[0]. A row of 0, a row past the entries, or a kind whose enum value has no
// group gives nullopt.
std::optional<uint8_t> CollapsedState(const TIoData& data, TIoKind kind, size_t row) {
    const auto group = static_cast<size_t>(kind);
    if (row == 0 || group >= data.Groups.size()) return std::nullopt;
    const auto& entries = data.Groups[group].Entries;
    if (row > entries.size()) return std::nullopt;
    return entries[row - 1];
}

// Uses the same numbering as CollapsedRowLabel. For First 100, row 2, box 0 is marker 109.
int32_t MarkerOfBox(const TIoRange& markers, size_t row, int box) {
    return static_cast<int32_t>(markers.First + 8 * row - 7 + static_cast<size_t>(box));
}

// The XOR keeps only the bits that changed, and each changed bit is sorted by its new state. For
// First 100 and row 2, a change from 0b01 to 0b10 resets 109 and sets 110.
TIoSwitch MarkerSwitch(const TIoRange& markers, size_t row, uint8_t before, uint8_t after) {
    TIoSwitch out;
    const unsigned changed = static_cast<unsigned>(before ^ after);
    for (int bit = 0; bit < 8; ++bit) {
        const unsigned mask = 1u << bit;
        if (!(changed & mask)) continue;
        const auto number = static_cast<uint16_t>(MarkerOfBox(markers, row, bit));
        if (after & mask)
            out.Set.push_back(number);
        else
            out.Reset.push_back(number);
    }
    return out;
}

// A marker without a name falls back to "Marker N". The question offers the opposite of the
// current state.
std::string MarkerQuestion(const TIoLabels& names, int32_t number, bool on) {
    std::string name = names.NameOf(number);
    if (name.empty()) name = "Marker " + std::to_string(number);
    return "[" + name + (on ? "] Turn off?" : "] Turn on?");
}

// Each named item is printed as its number in four columns and three spaces, then its name, in the
// order of names.Entries(). An item equal to FirstOutput still counts as an input, because the
// comparison is <=.
TIoPrintBands IoPrintBands(const TIoLabels& names, const TIoData& data) {
    TIoPrintBands bands;
    for (const auto& entry : names.Entries()) {
        char line[64];
        std::snprintf(line, sizeof line, "%4d   ", entry.Item);
        const std::string text = line + entry.Name;
        if (entry.Item <= data.FirstOutput())
            bands.Inputs.push_back(text);
        else if (entry.Item <= data.FirstMarker())
            bands.Outputs.push_back(text);
        else
            bands.Markers.push_back(text);
    }
    return bands;
}

TRgb IoGridColour(TIoKind kind) {
    switch (kind) {
        case TIoKind::Inputs: return {0, 128, 0};
        case TIoKind::Outputs: return {128, 0, 0};
        case TIoKind::Markers: return {166, 202, 240};
    }
    return OfflineGridColour;
}

// For each kind, the off background equals its grid colour, and the on background is a brighter
// shade.
TRgb IoCellBackground(TIoKind kind, bool on) {
    switch (kind) {
        case TIoKind::Inputs: return on ? TRgb{128, 255, 0} : TRgb{0, 128, 0};
        case TIoKind::Outputs: return on ? TRgb{255, 0, 0} : TRgb{128, 0, 0};
        case TIoKind::Markers: return on ? TRgb{0, 255, 255} : TRgb{166, 202, 240};
    }
    return OfflineGridColour;
}

// Off inputs and outputs take their kind's on background as text colour, so the text stands out on
// the dark cell. Everything else is written in black.
TRgb IoCellText(TIoKind kind, bool on) {
    if (on || kind == TIoKind::Markers) return {0, 0, 0};
    return kind == TIoKind::Inputs ? TRgb{128, 255, 0} : TRgb{255, 0, 0};
}

}  // namespace ryvorn
