// SPDX-License-Identifier: MIT
#include "link/link_setup_model.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ryvorn {
namespace {

TZimraUsbDevices Adapters(std::initializer_list<int> ports) {
    TZimraUsbDevices devices;
    for (int port : ports) devices.Add("ZIMRA HVR-5150 USB (COM" + std::to_string(port) + ")");
    return devices;
}

TEST(LinkSetupModel, BaudLookupSelectsTheFirstEqualRateAndKeepsAnUnlistedPreset) {
    const struct {
        uint32_t Rate;
        int Item;
        const char* Text;
    } cases[] = {
        {9600, 0, "9600"}, {19200, 1, "19K2"}, {57600, 3, "57K6"}, {115200, 4, "115K2"}, {4800, -1, ""}};
    for (const auto& c : cases) {
        TLinkSetupModel model;
        model.SetBaudrate(c.Rate);
        EXPECT_EQ(model.BaudItem(), c.Item) << c.Rate;
        if (c.Item >= 0) {
            EXPECT_EQ(BaudTable[c.Item].Text, c.Text);
        }
        EXPECT_EQ(model.Baudrate(), c.Rate) << "an unlisted rate survives the dialog";
    }
    TLinkSetupModel model;
    model.SetBaudrate(4800);
    model.SetBaudItem(1);
    EXPECT_EQ(model.Baudrate(), 19200u);
}

TEST(LinkSetupModel, AddressIsHiddenUntilPreset) {
    TLinkSetupModel model;
    EXPECT_FALSE(model.AddressShown());
    model.SetDeviceAddress(17);
    EXPECT_TRUE(model.AddressShown());
    EXPECT_EQ(model.DeviceAddress(), 17);
}

// The main window's order: remote port, local port, then the defaults 0 and 6768.
TEST(LinkSetupModel, DefaultPortsBoxFollowsThePresetPorts) {
    const struct {
        int Remote, Local;
        bool Defaults;
    } cases[] = {{6768, 0, true}, {6770, 0, false}, {6768, 5, false}};
    for (const auto& c : cases) {
        TLinkSetupModel model;
        model.SetRemotePort(c.Remote);
        model.SetLocalPort(c.Local);
        model.SetDefaultLocalPort(0);
        model.SetDefaultRemotePort(6768);
        EXPECT_EQ(model.UseDefaultPorts(), c.Defaults) << c.Remote << "/" << c.Local;
        EXPECT_EQ(model.PortPanelEnabled(), !c.Defaults);
        EXPECT_EQ(model.RemotePort(), c.Remote);
        EXPECT_EQ(model.LocalPort(), c.Local);
    }
}

TEST(LinkSetupModel, CheckingTheBoxRestoresTheDefaults) {
    TLinkSetupModel model;
    model.SetDefaultRemotePort(6768);
    model.SetRemotePort(6770);
    model.SetLocalPort(12);
    ASSERT_FALSE(model.UseDefaultPorts());
    model.SetUseDefaultPorts(true);
    EXPECT_EQ(model.RemotePort(), 6768);
    EXPECT_EQ(model.LocalPort(), 0);
    EXPECT_FALSE(model.PortPanelEnabled());
    model.SetUseDefaultPorts(false);
    EXPECT_TRUE(model.PortPanelEnabled());
    EXPECT_EQ(model.RemotePort(), 6768) << "clearing the box leaves the fields as they are";
}

TEST(LinkSetupModel, PortFieldThatIsNotAWholeNumberFails) {
    TLinkSetupModel model;
    for (const char* text : {"", "12a", "abc", " ", "99999999999"}) {
        model.SetRemotePortText(text);
        EXPECT_THROW(model.RemotePort(), std::invalid_argument) << '"' << text << '"';
    }
    model.SetLocalPortText("-3");
    EXPECT_EQ(model.LocalPort(), -3);
}

TEST(LinkSetupModel, UsbPortIsTheOnlyEntryElseTheSelectedOne) {
    TLinkSetupModel model;
    EXPECT_EQ(model.UsbPort(), -1);
    model.SetUsbDevices(Adapters({7}));
    EXPECT_EQ(model.UsbPort(), 7) << "the only adapter needs no selection";
    model.SetUsbDevices(Adapters({7, 12}));
    EXPECT_EQ(model.UsbPort(), -1);
    model.SetUsbPort(12);
    EXPECT_EQ(model.UsbPort(), 12);
    model.SetUsbPort(99);
    EXPECT_EQ(model.UsbPort(), 12) << "an absent port leaves the selection";
    model.SetUsbDevices(Adapters({3, 12}));
    EXPECT_EQ(model.UsbPort(), 12) << "a refill keeps the adapter that is still there";
    model.SetUsbDevices(Adapters({3, 4}));
    EXPECT_EQ(model.UsbPort(), -1);
}

TEST(LinkSetupModel, OkIsRefusedOnlyOnTheUsbPageWithoutAnAdapter) {
    TLinkSetupModel model;
    model.SetUsbDevices(Adapters({7, 12}));
    EXPECT_TRUE(model.OkEnabled());
    model.SetActivePage(TLinkSetupModel::UsbPage);
    EXPECT_FALSE(model.OkEnabled());
    model.SetUsbSelection(1);
    EXPECT_TRUE(model.OkEnabled());
    model.SetUsbDevices(Adapters({}));
    EXPECT_FALSE(model.OkEnabled());
    model.SetActivePage(TLinkSetupModel::UdpPage);
    EXPECT_TRUE(model.OkEnabled());
}

TEST(LinkSetupModel, PageMaskLimitsTheActivePage) {
    TLinkSetupModel udpOnly(2);
    EXPECT_EQ(udpOnly.ActivePage(), TLinkSetupModel::UdpPage);
    udpOnly.SetActivePage(TLinkSetupModel::ComPage);
    EXPECT_EQ(udpOnly.ActivePage(), TLinkSetupModel::UdpPage);
    TLinkSetupModel all;
    all.SetActivePage(3);
    EXPECT_EQ(all.ActivePage(), TLinkSetupModel::ComPage);
    all.SetActivePage(TLinkSetupModel::UsbPage);
    EXPECT_EQ(all.ActivePage(), TLinkSetupModel::UsbPage);
}

TEST(LinkSetupModel, PingPassesTheAddressAsOneArgument) {
    const auto command = PingCommand("10.0.0.7; rm -rf /");
    ASSERT_FALSE(command.empty());
    EXPECT_EQ(command.back(), "10.0.0.7; rm -rf /");
    EXPECT_EQ(command[command.size() - 2], "ping");
    EXPECT_EQ(command[2], "Ping 10.0.0.7; rm -rf /") << "the terminal's title";
}

}  // namespace
}  // namespace ryvorn
