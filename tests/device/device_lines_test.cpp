// SPDX-License-Identifier: MIT
// The device lines of a search and the two lists they are moved between.
#include "device/device_lines.h"

#include <gtest/gtest.h>

namespace ryvorn {
namespace {

using Lines = std::vector<std::string>;

// Only the address, id code, version and Swad flag are set; every other field of the result stays
// as default construction leaves it, so the line functions are checked on these four alone.
TSearchResult Found(uint32_t address, uint16_t id, uint16_t version, bool swad = false) {
    TSearchResult r;
    r.CurrentAddress = address;
    r.FoundIdCode = id;
    r.FoundVersion = version;
    r.FoundSwadAvail = swad;
    return r;
}

// A serial line right-aligns the node number in three characters (5 gives "  5", and 255 fills all
// three). A UDP line prints the 32-bit address highest byte first, so 0xC0A80114 gives
// 192.168.1.20. Id and version follow as four upper-case hex digits, and " Swad" is added only
// when the flag is set.
TEST(DeviceLine, SerialNodesAreRightAlignedAndUdpAddressesDotted) {
    const struct {
        TSearchResult Result;
        bool Serial;
        const char* Line;
    } cases[] = {
        {Found(5, 0x0617, 0x0102, true), true, "  5 I:0617 V:0102 Swad"},
        {Found(0, 0xABCD, 0x00EF), true, "  0 I:ABCD V:00EF"},
        {Found(42, 0x0001, 0x0002), true, " 42 I:0001 V:0002"},
        {Found(255, 0xFFFF, 0xFFFF, true), true, "255 I:FFFF V:FFFF Swad"},
        {Found(0xC0A80114, 0x0617, 0x0205), false, "192.168.1.20 I:0617 V:0205"},
        {Found(0x7F000002, 0x0617, 0x0205, true), false, "127.0.0.2 I:0617 V:0205 Swad"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceLine(c.Result, c.Serial), c.Line);
        // Whoever takes the address back out of a line gets it whole.
        const std::string address = DeviceLineAddress(c.Line);
        // For a serial line the address taken back is the node number without its padding ("  5
        // ..." gives "5"). For a UDP line it must equal the line's own first address.size()
        // characters, so it is read from the start of the line.
        EXPECT_EQ(address,
                  c.Serial ? std::to_string(c.Result.CurrentAddress) : std::string(c.Line, address.size()));
        EXPECT_FALSE(address.empty());
    }
    // Empty and all-blank lines yield an empty address.
    EXPECT_EQ(DeviceLineAddress(""), "");
    EXPECT_EQ(DeviceLineAddress("   "), "");
}

// Offer returns true only when it adds a line to the source. The same address, id and version
// offered again is refused, and so is a reply with id and version both 0. The same node with
// another version makes a separate line. The source stays sorted, so node 3, offered after node 7,
// comes first.
TEST(DeviceLists, ADeviceIsListedOnceWhereverItIs) {
    TDeviceLists lists;
    EXPECT_TRUE(lists.Offer(Found(7, 0x0617, 0x0205), true));
    EXPECT_FALSE(lists.Offer(Found(7, 0x0617, 0x0205), true)) << "a second reply of the same controller";
    EXPECT_FALSE(lists.Offer(Found(9, 0, 0), true)) << "an empty node";
    EXPECT_TRUE(lists.Offer(Found(3, 0x0617, 0x0205), true));
    EXPECT_TRUE(lists.Offer(Found(7, 0x0617, 0x0206), true)) << "another version is another line";
    EXPECT_EQ(lists.Source(), (Lines{"  3 I:0617 V:0205", "  7 I:0617 V:0205", "  7 I:0617 V:0206"}));

    // Moved to the destination, a device is not offered again by a later cycle.
    lists.MoveToDestination({1});
    EXPECT_FALSE(lists.Offer(Found(7, 0x0617, 0x0205), true));
    lists.ClearSource();
    EXPECT_FALSE(lists.Offer(Found(7, 0x0617, 0x0205), true));
    EXPECT_TRUE(lists.Offer(Found(3, 0x0617, 0x0205), true));
    EXPECT_EQ(lists.Source(), Lines{"  3 I:0617 V:0205"});
    EXPECT_EQ(lists.Destination(), Lines{"  7 I:0617 V:0205"});
}

TEST(DeviceLists, TheFilterSeesIdAndVersionAndKeepsRefusedDevicesOut) {
    TDeviceLists lists;
    std::vector<std::pair<uint16_t, uint16_t>> asked;
    // The filter is asked only for lines not already listed, and its accept flag decides. Here
    // every id but 0x0999 is let in, and a refused device adds nothing to either list.
    lists.SetDeviceFilter([&](uint16_t id, uint16_t version, bool& accept) {
        asked.emplace_back(id, version);
        accept = id != 0x0999;
    });
    EXPECT_FALSE(lists.Offer(Found(0x7F000002, 0x0999, 0x0100), false));
    EXPECT_TRUE(lists.Offer(Found(0x7F000003, 0x0617, 0x0205), false));
    EXPECT_FALSE(lists.Offer(Found(0x7F000003, 0x0617, 0x0205), false)) << "a listed line is not asked again";
    EXPECT_EQ(asked, (std::vector<std::pair<uint16_t, uint16_t>>{{0x0999, 0x0100}, {0x0617, 0x0205}}));
    EXPECT_EQ(lists.Source(), Lines{"127.0.0.3 I:0617 V:0205"});
    EXPECT_TRUE(lists.Destination().empty());
}

// Five nodes fill source indexes 0 to 4. Moving {3, 1, 1, 9} moves nodes 2 and 4 and returns 1,
// the lowest index moved, as the selection among the three lines left. Moving index 2 then leaves
// two lines, so the selection is clamped to 1.
TEST(DeviceLists, MovingKeepsBothListsSortedAndSelectsTheFirstMovedIndexAgain) {
    TDeviceLists lists;
    for (uint32_t node : {1, 2, 3, 4, 5}) lists.Offer(Found(node, 0x0617, 0x0205), true);
    // Indexes out of range and repeated ones are ignored.
    EXPECT_EQ(lists.MoveToDestination({3, 1, 1, 9}), 1);
    EXPECT_EQ(lists.Source(), (Lines{"  1 I:0617 V:0205", "  3 I:0617 V:0205", "  5 I:0617 V:0205"}));
    EXPECT_EQ(lists.Destination(), (Lines{"  2 I:0617 V:0205", "  4 I:0617 V:0205"}));
    // The selection is clamped to the last line, and none left gives -1.
    EXPECT_EQ(lists.MoveToDestination({2}), 1);
    EXPECT_EQ(lists.MoveToSource({}), 0) << "nothing selected moves nothing";
    EXPECT_EQ(lists.MoveToSource({0, 1, 2}), -1);
    EXPECT_EQ(lists.Source().size(), 5u);
    // Bulk moves keep the receiving list sorted, so node 1 heads the destination.
    lists.MoveAllToDestination();
    EXPECT_TRUE(lists.Source().empty());
    EXPECT_EQ(lists.Destination().front(), "  1 I:0617 V:0205");
    EXPECT_EQ(lists.Destination().size(), 5u);
    lists.MoveAllToSource();
    EXPECT_TRUE(lists.Destination().empty());
    EXPECT_EQ(lists.Source().size(), 5u);
}

}  // namespace
}  // namespace ryvorn
