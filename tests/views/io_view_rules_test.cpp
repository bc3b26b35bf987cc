// SPDX-License-Identifier: MIT
#include "views/io_view_rules.h"

#include <gtest/gtest.h>

#include "views/name_labels.h"

namespace ryvorn {
namespace {

// 16 inputs from 0, 16 outputs from 16, 32 markers from 32, with the Query groups the
// main window sets from these numbers.
TIoData SampleIo() {
    TIoData data;
    data.Info = {16, 16, 32, 0, 0, 16, 32, 0, 0};
    for (const TBlockRange& range : data.KindGroups())
        data.Groups.push_back({range.First, std::vector<uint8_t>(range.Count)});
    return data;
}

TEST(IoViewRulesTest, CollapsedRowsAreLabelledByTheirIoNumbersAndShowBitsFirstToLast) {
    const TIoRange inputs{0, 16};
    EXPECT_EQ(CollapsedRowCount(inputs), 2u);
    EXPECT_EQ(CollapsedRowLabel(inputs, 1), "1-8");
    EXPECT_EQ(CollapsedRowLabel(inputs, 2), "9-16");
    EXPECT_EQ(CollapsedRowLabel(TIoRange{16, 32}, 1), "17-24");
    EXPECT_EQ(BinText(0x05), "10100000");
    EXPECT_EQ(HexText(0x05), " 05");
    EXPECT_EQ(HexText(0xAF), " AF");
    // A size that is not whole bytes keeps its last I/O in a last row.
    EXPECT_EQ(CollapsedRowCount(TIoRange{0, 12}), 2u);
}

// The one numbering rule: the row labels, the expanded rows, the marker boxes and the state
// lookup by I/O number all name the same bit.
TEST(IoViewRulesTest, RowsBoxesAndStatesShareOneIoNumbering) {
    TIoData data = SampleIo();
    data.Groups[0].Entries[1] = 0x04;  // input byte 2, bit 2: I/O number 8 + 2 + 1 = 11
    data.Groups[2].Entries[0] = 0x80;  // first marker byte, bit 7: marker 32 + 8 = 40
    const TIoRange inputs = IoRangeOf(data, TIoKind::Inputs);
    const TIoRange markers = IoRangeOf(data, TIoKind::Markers);
    EXPECT_EQ(CollapsedState(data, TIoKind::Inputs, 2), 0x04);
    EXPECT_EQ(ExpandedNumber(inputs, 11), 11);
    EXPECT_EQ(data.State(11), true);
    EXPECT_EQ(data.State(10), false);
    EXPECT_EQ(data.State(12), false);
    EXPECT_EQ(MarkerOfBox(markers, 1, 7), 40);
    EXPECT_EQ(ExpandedNumber(markers, 8), 40);
    EXPECT_EQ(data.State(40), true);
    EXPECT_EQ(data.State(0), std::nullopt);
    EXPECT_EQ(CollapsedState(data, TIoKind::Markers, 5), std::nullopt);
}

TEST(IoViewRulesTest, TheMarkerDialogSwitchesOnlyTheBitsThatChanged) {
    const TIoRange markers{16, 32};
    // Box 3 (bit 2) of the row labelled 17-24 is marker 19.
    TIoSwitch change = MarkerSwitch(markers, 1, 0x00, 0x04);
    EXPECT_EQ(change.Set, std::vector<uint16_t>{19});
    EXPECT_TRUE(change.Reset.empty());
    change = MarkerSwitch(markers, 2, 0b1000'0011, 0b0000'0110);
    EXPECT_EQ(change.Set, std::vector<uint16_t>{27});
    EXPECT_EQ(change.Reset, (std::vector<uint16_t>{25, 32}));
    EXPECT_TRUE(MarkerSwitch(markers, 1, 0x5A, 0x5A).Empty());
}

TEST(IoViewRulesTest, TheDoubleClickQuestionNamesTheMarker) {
    TIoLabels names;
    names.Add("Mixer", 33);
    EXPECT_EQ(MarkerQuestion(names, 33, false), "[Mixer] Turn on?");
    EXPECT_EQ(MarkerQuestion(names, 34, true), "[Marker 34] Turn off?");
}

TEST(IoViewRulesTest, ThePrintoutSplitsTheNamesIntoBandsByNumber) {
    TIoLabels names;
    for (auto [name, number] :
         {std::pair{"In", 16}, {"In first", 1}, {"Out", 17}, {"Out last", 32}, {"Mark", 33}})
        names.Add(name, number);
    const TIoPrintBands bands = IoPrintBands(names, SampleIo());
    EXPECT_EQ(bands.Inputs, (std::vector<std::string>{"   1   In first", "  16   In"}));
    EXPECT_EQ(bands.Outputs, (std::vector<std::string>{"  17   Out", "  32   Out last"}));
    EXPECT_EQ(bands.Markers, std::vector<std::string>{"  33   Mark"});
}

TEST(IoViewRulesTest, CellColoursFollowTheKindAndTheState) {
    EXPECT_EQ(IoCellBackground(TIoKind::Inputs, true), (TRgb{128, 255, 0}));
    EXPECT_EQ(IoCellText(TIoKind::Inputs, false), (TRgb{128, 255, 0}));
    EXPECT_EQ(IoCellText(TIoKind::Outputs, true), (TRgb{0, 0, 0}));
    EXPECT_EQ(IoCellBackground(TIoKind::Markers, false), (TRgb{166, 202, 240}));
    EXPECT_EQ(IoGridColour(TIoKind::Outputs), (TRgb{128, 0, 0}));
}

}  // namespace
}  // namespace ryvorn
