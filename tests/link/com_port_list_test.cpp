// SPDX-License-Identifier: MIT
#include "link/com_port_list.h"

#include <gtest/gtest.h>

#include "link/serial_combo_items.h"
#include "tests/link/fake_port_source.h"

namespace ryvorn {
namespace {

TEST(ComPortList, NumbersDescribesAndSortsThePresentPorts) {
    // DeskPorts supplies the fake present devices. The override 8=/dev/ttyUSB1 moves the device
    // that defaults to COM101 to COM8.
    FakePortSource source(DeskPorts());
    // RYVORN_PORTS renumbers a listed device and names a device udev does not know; a
    // named path that is not there is not listed.
    const auto map = SerialPortMap::FromText("8=/dev/ttyUSB1,7=/dev/null,9=/nonexistent/tty");
    const auto ports = SetupEnumAvailableComPorts(source, map);

    std::vector<std::pair<int, std::string>> seen;
    // PortName is always "COM" followed by the number, whatever device or override the port came
    // from.
    for (const auto& p : ports) {
        seen.emplace_back(p.Port, p.FriendlyName);
        EXPECT_EQ(p.PortName, "COM" + std::to_string(p.Port));
    }
    // The result is sorted by number. An overridden path that udev does not describe takes its own
    // path as its name, as /dev/null does at 7.
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Serial port (COM1)"},        {7, "/dev/null (COM7)"},
        {8, "ZIMRA HVR-5150 USB (COM8)"}, {100, "FTDI FT232R USB UART (COM100)"},
        {203, "kestrel gauge (COM203)"},
    };
    EXPECT_EQ(seen, expected) << "ttyAMA0 has no number and is left out";
    // After sorting, index 2 is COM8, the renumbered ttyUSB1, and its udev product id travels with
    // it.
    EXPECT_EQ(ports[2].Info.UsbProductId, 0x5150);

    EXPECT_EQ(SetupEnumAvailableComPortNames(source, map).size(), expected.size());
    FakePortSource none({});
    // An empty source gives an empty list, not an error.
    EXPECT_TRUE(SetupEnumAvailableComPorts(none, SerialPortMap()).empty());
}

TEST(ComPortList, ComStrToIntReadsTheNumberAfterThePrefix) {
    // The cases show the rules. The result is -1 without the "COM" prefix, without digits, with
    // anything after the digits, or when the value is too large for an int, as with COM1234567890.
    // Leading zeros are read, so COM007 gives 7.
    const std::pair<const char*, int> cases[] = {
        {"COM1", 1}, {"COM9", 9},           {"COM10", 10}, {"COM255", 255},
        {"COM", -1}, {"COMx", -1},          {"COM1a", -1}, {"ttyUSB0", -1},
        {"", -1},    {"COM1234567890", -1}, {"COM007", 7}, {"COM999999999", 999999999},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(ComStrToInt(name), number) << name;
}

// Builds a port the way the enumeration names it, with empty device info.
TComPort Port(int number, const std::string& friendlyName) {
    return {number, "COM" + std::to_string(number), friendlyName, {}};
}

TEST(SerialComboItems, ShowPortAndNameSortedByNumber) {
    // A trailing "(COMn)" is cut from the name in any case, as with "(com9)". A name without one
    // stays whole. Items are sorted numerically, so 10 comes before 100.
    const auto items = SerialComboItems({
        Port(10, "USB Serial Port (COM10)"),
        Port(9, "Communications Port (com9)"),
        Port(2, "Prolific adapter"),
        Port(100, "ZIMRA HVR-5150 USB (COM100)"),
    });
    const std::vector<std::pair<std::string, int>> expected = {
        {"COM2  |  Prolific adapter", 2},
        {"COM9  |  Communications Port", 9},
        {"COM10  |  USB Serial Port", 10},
        {"COM100  |  ZIMRA HVR-5150 USB", 100},
    };
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Text, expected[i].first);
        EXPECT_EQ(items[i].Port, expected[i].second);
    }

    // The port selected before a refresh is found again only while it is there.
    EXPECT_EQ(SerialComboIndex(items, 10), 2);
    EXPECT_EQ(SerialComboIndex(items, 3), -1);
    EXPECT_TRUE(SerialComboItems({}).empty());

    // A port's device is named beside it, as it is the name a Linux user knows it by.
    TComPort ttyS0 = Port(1, "Serial port (COM1)");
    // A known device path is added after the name, two spaces and in parentheses.
    ttyS0.Info.DevicePath = "/dev/ttyS0";
    EXPECT_EQ(SerialComboItems({ttyS0}).at(0).Text, "COM1  |  Serial port  (/dev/ttyS0)");
}

TEST(SerialComboItems, ListEveryPresentPortIncludingOtherMakers) {
    FakePortSource source(DeskPorts());
    // With the default map, ttyUSB1 keeps COM101. Compare COM8 in the first test.
    const auto items = SerialComboItems(SetupEnumAvailableComPorts(source, SerialPortMap()));
    std::vector<std::string> texts;
    for (const auto& item : items) texts.push_back(item.Text);
    const std::vector<std::string> expected = {
        "COM1  |  Serial port  (/dev/ttyS0)",
        "COM100  |  FTDI FT232R USB UART  (/dev/ttyUSB0)",
        "COM101  |  ZIMRA HVR-5150 USB  (/dev/ttyUSB1)",
        "COM203  |  kestrel gauge  (/dev/ttyACM3)",
    };
    EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace ryvorn
