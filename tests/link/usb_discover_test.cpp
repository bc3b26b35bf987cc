// SPDX-License-Identifier: MIT
#include "link/usb_discover.h"

#include <gtest/gtest.h>

#include "tests/link/fake_port_source.h"

namespace ryvorn {
namespace {

// The description is everything before the final "(COMn)", trailing space and any earlier
// parentheses included, and the port is n.
TEST(ZimraUsbDevice, ReadsDescriptionAndPortFromTheFriendlyName) {
    struct Case {
        const char* name;
        const char* description;
        int port;
    };
    const Case cases[] = {
        {"ZIMRA HVR (COM12)", "ZIMRA HVR ", 12},
        {"ZIMRA HVR (COM123)", "ZIMRA HVR ", 123},
        {"(COM7)", "", 7},
        {"Adapter (COM port) (COM4)", "Adapter (COM port) ", 4},
    };
    for (const auto& c : cases) {
        const auto device = TZimraUsbDevice::FromFriendlyName(c.name);
        EXPECT_EQ(device.Description, c.description) << c.name;
        EXPECT_EQ(device.Port, c.port) << c.name;
    }
    // Each bad name throws: a missing suffix, an empty, non-digit or negative number, an unclosed
    // bracket, or a number too long to take.
    for (const char* bad : {"ZIMRA HVR", "ZIMRA (COM)", "ZIMRA (COM12", "ZIMRA (COMx)", "ZIMRA (COM-1)",
                            "ZIMRA (COM1234567890)"}) {
        EXPECT_THROW(TZimraUsbDevice::FromFriendlyName(bad), TUsbDiscoverError) << bad;
    }
}

// Add parses a friendly name the same way. A name that fails throws and leaves the count
// unchanged, and Clear empties the list so HasPort finds nothing.
TEST(ZimraUsbDevices, AddFindClear) {
    TZimraUsbDevices devices;
    devices.Add("HVR (COM3)");
    devices.Add("KEST (COM101)");
    EXPECT_EQ(devices.Count(), 2);
    EXPECT_EQ(devices.Item(1).Port, 101);
    EXPECT_TRUE(devices.HasPort(3));
    EXPECT_FALSE(devices.HasPort(4));
    EXPECT_THROW(devices.Add("HVR"), TUsbDiscoverError);
    EXPECT_EQ(devices.Count(), 2);
    devices.Clear();
    EXPECT_EQ(devices.Count(), 0);
    EXPECT_FALSE(devices.HasPort(3));
}

// Each listed name is taken whatever its letter case. Another maker's name, a plain serial port
// and a name with its words split apart are not.
TEST(UsbDiscover, MarksTheMakersNamesInAnyCase) {
    for (const char* name : {"ZIMRA adapter (COM1)", "hvr (COM1)", "Kestrel (COM1)", "Model 5150 (COM1)"}) {
        EXPECT_TRUE(IsZimraDevice(name)) << name;
    }
    for (const char* name : {"FTDI FT232R USB UART (COM100)", "Serial port (COM1)", "ZIM RA 515 (COM1)"}) {
        EXPECT_FALSE(IsZimraDevice(name)) << name;
    }
}

// Running Discover twice still gives two devices, so each run starts from an empty list. The ports
// are numbered by the default map, here 101 and 203.
TEST(UsbDiscover, KeepsOnlyTheControllersAdaptersAndStartsAfreshEachTime) {
    auto source = std::make_shared<FakePortSource>(DeskPorts());
    TUsbDiscover discover(source, SerialPortMap());
    discover.Discover();
    discover.Discover();
    const auto& devices = discover.Devices();
    ASSERT_EQ(devices.Count(), 2) << "another maker's adapter and the UART are left out";
    EXPECT_EQ(devices.Item(0).Description, "ZIMRA HVR-5150 USB ");
    EXPECT_EQ(devices.Item(0).Port, 101);
    EXPECT_EQ(devices.Item(1).Description, "kestrel gauge ");
    EXPECT_EQ(devices.Item(1).Port, 203);
}

}  // namespace
}  // namespace ryvorn
