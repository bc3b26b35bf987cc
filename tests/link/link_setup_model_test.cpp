// SPDX-License-Identifier: MIT
#include "link/link_setup_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ryvorn {
namespace {

// Builds a device list whose names end in "(COMn)". The USB tests below expect those numbers back
// as UsbPort values, so the text after "COM" is what matters.
TZimraUsbDevices Adapters(std::initializer_list<int> ports) {
    TZimraUsbDevices devices;
    for (int port : ports) devices.Add("ZIMRA HVR-5150 USB (COM" + std::to_string(port) + ")");
    return devices;
}

// 4800 has no table row, so BaudItem is -1. The rate is still kept as set, so opening and
// confirming the dialog does not replace an unlisted preset.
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
    // Choosing a table row replaces even an unlisted rate: row 1 is 19200, as the 19K2 case above
    // shows.
    TLinkSetupModel model;
    model.SetBaudrate(4800);
    model.SetBaudItem(1);
    EXPECT_EQ(model.Baudrate(), 19200u);
}

// A freshly built model hides the bus address field, and setting any address shows it.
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
        // The defaults are given after the presets, yet the box still follows them. The preset
        // port values themselves are never changed by this.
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
    // Checking the box copies the defaults into both fields. The local default was never set here
    // and still comes out as 0.
    model.SetUseDefaultPorts(true);
    EXPECT_EQ(model.RemotePort(), 6768);
    EXPECT_EQ(model.LocalPort(), 0);
    EXPECT_FALSE(model.PortPanelEnabled());
    model.SetUseDefaultPorts(false);
    EXPECT_TRUE(model.PortPanelEnabled());
    EXPECT_EQ(model.RemotePort(), 6768) << "clearing the box leaves the fields as they are";
}

// Empty text, trailing letters, a lone space and a number too large for an int all give no value.
// A sign is accepted, so "-3" parses, and range checks are left to Problems().
TEST(LinkSetupModel, PortFieldThatIsNotAWholeNumberHasNoValue) {
    TLinkSetupModel model;
    for (const char* text : {"", "12a", "abc", " ", "99999999999"}) {
        model.SetRemotePortText(text);
        EXPECT_EQ(model.RemotePort(), std::nullopt) << '"' << text << '"';
    }
    model.SetLocalPortText("-3");
    EXPECT_EQ(model.LocalPort(), -3);
}

// What the Ethernet page refuses, each naming its field; the other pages do not hold those
// fields, and a refused field never reaches the link.
TEST(LinkSetupModel, TheEthernetPageRefusesWhatMakesNoLinkNamingTheField) {
    struct Case {
        const char* Ip;
        const char* Remote;
        const char* Local;
        std::vector<std::string> Problems;
    };
    const Case cases[] = {
        {"192.168.1.40", "6770", "0", {}},
        {"10.1", "6768", "0", {"Remote IP addr: \"10.1\" is not an IPv4 address (it has 2 parts, not 4)"}},
        {"256.1.1.1",
         "6768",
         "0",
         {"Remote IP addr: \"256.1.1.1\" is not an IPv4 address (part 1 is above 255)"}},
        {"1.2.3.4",
         "",
         "70000",
         {"Remote port: \"\" is not a whole number", "Local port: 70000 is not a port number (0 to 65535)"}},
    };
    // The base ports 1111 and 2222 differ from every typed value, so a refused field that keeps
    // the base port is easy to tell apart.
    LinkSettings base;
    base.RemotePort = 1111;
    base.LocalPort = 2222;
    for (const Case& c : cases) {
        TLinkSetupModel model;
        model.SetActivePage(TLinkSetupModel::UdpPage);
        model.IpAddress = c.Ip;
        model.SetRemotePortText(c.Remote);
        model.SetLocalPortText(c.Local);
        // Problems() reports one message per refused field, in field order: remote IP, remote
        // port, local port. An IP with too few parts and a part above 255 get different wording.
        EXPECT_EQ(model.Problems(), c.Problems) << c.Ip;
        const LinkSettings link = model.Link(base);
        EXPECT_EQ(link.Type, LinkSettings::Layer::Udp);
        EXPECT_EQ(link.UdpHost, c.Ip) << "kept as typed for the user to mend";
        if (c.Problems.empty()) {
            EXPECT_EQ(link.RemotePort, 6770);
            EXPECT_EQ(link.LocalPort, 0);
        }
        // The same refused values produce no problems on the COM page, so a bad Ethernet entry
        // never blocks a serial link.
        model.SetActivePage(TLinkSetupModel::ComPage);
        EXPECT_TRUE(model.Problems().empty()) << c.Ip;
    }
    TLinkSetupModel typing;
    typing.SetActivePage(TLinkSetupModel::UdpPage);
    // An empty remote port and an out-of-range local port each keep the base link's value, not a
    // parsed or clamped one.
    typing.SetRemotePortText("");
    typing.SetLocalPortText("70000");
    EXPECT_EQ(typing.Link(base).RemotePort, 1111) << "a field without a port keeps the link's";
    EXPECT_EQ(typing.Link(base).LocalPort, 2222);
}

TEST(LinkSetupModel, TheLinkTakesTheActivePagesLayerAndAChosenAdapterOnly) {
    LinkSettings base;
    base.UsbPort = 3;
    TLinkSetupModel model;
    model.SetBaudrate(19200);
    model.SetDeviceAddress(17);
    model.SetUsbDevices(Adapters({7, 12}));
    // The model starts on the COM page, so the link is Serial and takes the baud rate and bus
    // address. UsbPort stays at the base value 3.
    LinkSettings link = model.Link(base);
    EXPECT_EQ(link.Type, LinkSettings::Layer::Serial);
    EXPECT_EQ(link.Baudrate, 19200u);
    EXPECT_EQ(link.BusAddress, 17);
    EXPECT_EQ(link.UsbPort, 3) << "the USB page is not the active one";
    model.SetActivePage(TLinkSetupModel::UsbPage);
    EXPECT_EQ(model.Link(base).UsbPort, 3) << "no adapter chosen";
    // Selection 1 is the second adapter in the list, whose name ends in COM12, so the link's USB
    // port becomes 12.
    model.SetUsbSelection(1);
    link = model.Link(base);
    EXPECT_EQ(link.Type, LinkSettings::Layer::Usb);
    EXPECT_EQ(link.UsbPort, 12);
}

TEST(LinkSetupModel, UsbPortIsTheOnlyEntryElseTheSelectedOne) {
    TLinkSetupModel model;
    // -1 stands for no adapter. It is returned when the list is empty, when several adapters exist
    // and none is chosen, and when a refill drops the chosen port.
    EXPECT_EQ(model.UsbPort(), -1);
    model.SetUsbDevices(Adapters({7}));
    EXPECT_EQ(model.UsbPort(), 7) << "the only adapter needs no selection";
    model.SetUsbDevices(Adapters({7, 12}));
    EXPECT_EQ(model.UsbPort(), -1);
    model.SetUsbPort(12);
    EXPECT_EQ(model.UsbPort(), 12);
    // Port 99 names no listed adapter, so the call is ignored rather than clearing the selection.
    model.SetUsbPort(99);
    EXPECT_EQ(model.UsbPort(), 12) << "an absent port leaves the selection";
    model.SetUsbDevices(Adapters({3, 12}));
    EXPECT_EQ(model.UsbPort(), 12) << "a refill keeps the adapter that is still there";
    model.SetUsbDevices(Adapters({3, 4}));
    EXPECT_EQ(model.UsbPort(), -1);
}

// The COM and UDP pages never block OK. The USB page blocks it until an adapter is selected, and
// blocks it again once the list is refilled empty.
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
    // The mask 2 leaves only the UDP page, which becomes active at once, and a later request for
    // the COM page is ignored.
    TLinkSetupModel udpOnly(2);
    EXPECT_EQ(udpOnly.ActivePage(), TLinkSetupModel::UdpPage);
    udpOnly.SetActivePage(TLinkSetupModel::ComPage);
    EXPECT_EQ(udpOnly.ActivePage(), TLinkSetupModel::UdpPage);
    TLinkSetupModel all;
    // With every page allowed, the value 3 still leaves ComPage active, while UsbPage is accepted.
    all.SetActivePage(3);
    EXPECT_EQ(all.ActivePage(), TLinkSetupModel::ComPage);
    all.SetActivePage(TLinkSetupModel::UsbPage);
    EXPECT_EQ(all.ActivePage(), TLinkSetupModel::UsbPage);
}

TEST(LinkSetupModel, PingPassesTheAddressAsOneArgument) {
    // The address contains shell punctuation, and the command is a list of separate arguments.
    // Passing the address as the last element keeps it one literal argument; only the terminal
    // title at index 2 embeds it in text.
    const auto command = PingCommand("10.0.0.7; rm -rf /");
    ASSERT_FALSE(command.empty());
    EXPECT_EQ(command.back(), "10.0.0.7; rm -rf /");
    EXPECT_EQ(command[command.size() - 2], "ping");
    EXPECT_EQ(command[2], "Ping 10.0.0.7; rm -rf /") << "the terminal's title";
}

}  // namespace
}  // namespace ryvorn
