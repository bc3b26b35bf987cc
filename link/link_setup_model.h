// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_settings.h"
#include "link/usb_discover.h"

namespace ryvorn {

// One item of the "Baudrate:" list.
struct TBaudItem {
    std::string_view Text;
    uint32_t Rate;
};

inline constexpr std::array<TBaudItem, 5> BaudTable{{
    {"9600", 9600},
    {"19K2", 19200},
    {"38K4", 38400},
    {"57K6", 57600},
    {"115K2", 115200},
}};

// The first item whose rate equals the value; -1 when none does.
int BaudIndex(uint32_t rate);

// The "Communication Setup" dialog's rules, without widgets: the dialog's pages show and
// edit this state, and tests drive it directly. The pages are numbered as the link layer
// of the settings. What the pages hold becomes a link through Link, once Problems has none.
class TLinkSetupModel {
  public:
    enum Page { ComPage = 0, UdpPage = 1, UsbPage = 2 };
    static constexpr int AllPages = 7;

    // pageMask: bit 0 shows the serial page, bit 1 the Ethernet page, bit 2 the USB page.
    explicit TLinkSetupModel(int pageMask = AllPages);

    bool HasPage(int page) const { return page >= 0 && page <= UsbPage && (PageMask_ >> page & 1) != 0; }
    // The first page the mask shows (the serial page when it shows none).
    int FirstPage() const;

    // Serial page (the port itself is the picker's: it knows which ports are present).
    void SetBaudrate(uint32_t rate);
    // The rate of the selected item; with no item selected (a preset rate the list does
    // not have) the preset rate itself, so that accepting the dialog keeps the setting.
    uint32_t Baudrate() const;
    int BaudItem() const { return BaudItem_; }
    void SetBaudItem(int index);
    // "Address:" stays hidden until an address is preset.
    void SetDeviceAddress(int address);
    int DeviceAddress() const { return DeviceAddress_; }
    bool AddressShown() const { return AddressShown_; }

    // Ethernet page. The port fields hold text, as the user types it.
    std::string IpAddress = "0.0.0.0";
    void SetRemotePort(int port);
    void SetLocalPort(int port);
    void SetRemotePortText(const std::string& text) { RemotePortText_ = text; }
    void SetLocalPortText(const std::string& text) { LocalPortText_ = text; }
    const std::string& RemotePortText() const { return RemotePortText_; }
    const std::string& LocalPortText() const { return LocalPortText_; }
    // The field texts as numbers; none while a text is not a whole number (Problems says so).
    std::optional<int> RemotePort() const;
    std::optional<int> LocalPort() const;
    void SetDefaultLocalPort(int port);
    void SetDefaultRemotePort(int port);
    int DefaultLocalPort() const { return DefaultLocalPort_; }
    int DefaultRemotePort() const { return DefaultRemotePort_; }
    // "Use default port settings.": checking it fills the port fields with the defaults.
    void SetUseDefaultPorts(bool use);
    bool UseDefaultPorts() const { return UseDefaultPorts_; }
    // The port fields can be edited only while the defaults are not in use.
    bool PortPanelEnabled() const { return !UseDefaultPorts_; }

    // USB page: the discovered adapters and the selected list entry (-1: none).
    void SetUsbDevices(const TZimraUsbDevices& devices);
    const TZimraUsbDevices& UsbDevices() const { return UsbDevices_; }
    void SetUsbSelection(int index);
    int UsbSelection() const { return UsbSelection_; }
    // Selects the entry of that port when it is listed.
    void SetUsbPort(int port);
    // The only entry's port, else the selected entry's, else -1.
    int UsbPort() const;

    // The active page; a page the mask hides is never made active.
    void SetActivePage(int page);
    int ActivePage() const { return ActivePage_; }

    // OK is refused only on the USB page while no adapter is chosen.
    bool OkEnabled() const;

    // Why the active page's values cannot make a link, one line a field, each naming the
    // field as the page shows it ("Remote IP addr: ..."); empty when they can. Accepting
    // the dialog is refused while there are any.
    std::vector<std::string> Problems() const;
    // The pages' values as a link on the active page's layer, over `base`, which gives what
    // the pages do not hold (the serial port is the picker's). A field that holds no value
    // (a port not typed whole, no adapter chosen) keeps base's.
    LinkSettings Link(const LinkSettings& base) const;

  private:
    // After every port or default setter the box says whether the defaults are in use.
    void CheckDefaults();

    int PageMask_;
    int ActivePage_;
    uint32_t Baudrate_ = 0;
    int BaudItem_ = -1;
    int DeviceAddress_ = 0;
    bool AddressShown_ = false;
    std::string RemotePortText_ = "0";
    std::string LocalPortText_ = "0";
    int DefaultLocalPort_ = 0;
    int DefaultRemotePort_ = 0;
    bool UseDefaultPorts_ = true;
    TZimraUsbDevices UsbDevices_;
    int UsbSelection_ = -1;
};

// The command that pings an address in a terminal of its own ("Ping " and the address
// as its title); the dialog starts it and does not wait for it.
std::vector<std::string> PingCommand(const std::string& address);
// Without a terminal: four pings whose output the dialog shows when they are done.
std::vector<std::string> PingCountedCommand(const std::string& address);

}  // namespace ryvorn
