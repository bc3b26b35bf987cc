// SPDX-License-Identifier: MIT
#include "link/link_setup_model.h"

#include <stdexcept>

#include "base/ipv4_text.h"

namespace ryvorn {

namespace {

// Port numbers as a UDP socket takes them.
constexpr int MaxPort = 65535;

// A whole number, with nothing else in the field.
std::optional<int> FieldToInt(const std::string& text) {
    size_t used = 0;
    int value = 0;
    try {
        // std::stoi skips leading whitespace, takes a sign, and throws on no digits or an
        // out-of-range value; either throw means no number.
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The whole text must be consumed: "12x" stops after 2 of its 3 characters and is refused.
    if (used == 0 || used != text.size()) return std::nullopt;
    return value;
}

std::optional<uint16_t> PortValue(const std::string& text) {
    const std::optional<int> port = FieldToInt(text);
    // Whole numbers outside 0..65535, such as -1 or 70000, are no port.
    if (!port || *port < 0 || *port > MaxPort) return std::nullopt;
    return static_cast<uint16_t>(*port);
}

// Why a port field holds no port; empty when it does.
std::string PortProblem(const char* field, const std::string& text) {
    if (PortValue(text)) return {};
    // The two messages tell text from range: "abc" is not a whole number, "70000" is out of range.
    if (!FieldToInt(text)) return std::string(field) + ": \"" + text + "\" is not a whole number";
    return std::string(field) + ": " + text + " is not a port number (0 to " + std::to_string(MaxPort) + ")";
}

}  // namespace

int BaudIndex(uint32_t rate) {
    for (size_t i = 0; i < BaudTable.size(); ++i) {
        if (BaudTable[i].Rate == rate) return static_cast<int>(i);
    }
    return -1;
}

// Mask bits above the three pages are dropped; FirstPage reads PageMask_, so it runs after the
// mask is set: a mask of 6 opens on the Ethernet page.
TLinkSetupModel::TLinkSetupModel(int pageMask) : PageMask_(pageMask & AllPages), ActivePage_(0) {
    ActivePage_ = FirstPage();
}

int TLinkSetupModel::FirstPage() const {
    for (int page = ComPage; page <= UsbPage; ++page) {
        if (HasPage(page)) return page;
    }
    return ComPage;
}

void TLinkSetupModel::SetBaudrate(uint32_t rate) {
    Baudrate_ = rate;
    // A rate missing from BaudTable sets BaudItem_ to -1 yet stays in Baudrate_, which Baudrate
    // then returns.
    BaudItem_ = BaudIndex(rate);
}

uint32_t TLinkSetupModel::Baudrate() const { return BaudItem_ >= 0 ? BaudTable[BaudItem_].Rate : Baudrate_; }

void TLinkSetupModel::SetBaudItem(int index) {
    if (index < 0 || index >= static_cast<int>(BaudTable.size())) return;
    BaudItem_ = index;
    Baudrate_ = BaudTable[index].Rate;
}

void TLinkSetupModel::SetDeviceAddress(int address) {
    DeviceAddress_ = address;
    AddressShown_ = true;
}

void TLinkSetupModel::SetRemotePort(int port) {
    RemotePortText_ = std::to_string(port);
    CheckDefaults();
}

void TLinkSetupModel::SetLocalPort(int port) {
    LocalPortText_ = std::to_string(port);
    CheckDefaults();
}

std::optional<int> TLinkSetupModel::RemotePort() const { return FieldToInt(RemotePortText_); }
std::optional<int> TLinkSetupModel::LocalPort() const { return FieldToInt(LocalPortText_); }

void TLinkSetupModel::SetDefaultLocalPort(int port) {
    DefaultLocalPort_ = port;
    CheckDefaults();
}

void TLinkSetupModel::SetDefaultRemotePort(int port) {
    DefaultRemotePort_ = port;
    CheckDefaults();
}

void TLinkSetupModel::CheckDefaults() {
    // Both texts must equal the defaults' decimal text: with defaults 0 and 6768, "0" and "6768"
    // tick the box, "06768" does not.
    SetUseDefaultPorts(LocalPortText_ == std::to_string(DefaultLocalPort_) &&
                       RemotePortText_ == std::to_string(DefaultRemotePort_));
}

void TLinkSetupModel::SetUseDefaultPorts(bool use) {
    UseDefaultPorts_ = use;
    if (!use) return;
    LocalPortText_ = std::to_string(DefaultLocalPort_);
    RemotePortText_ = std::to_string(DefaultRemotePort_);
}

void TLinkSetupModel::SetUsbDevices(const TZimraUsbDevices& devices) {
    // The port is read from the old list before it is replaced, because indexes in the new list
    // can differ.
    const int port = UsbSelection_ >= 0 ? UsbDevices_.Item(UsbSelection_).Port : -1;
    UsbDevices_ = devices;
    UsbSelection_ = -1;
    // A refill keeps the chosen adapter chosen while it is still there.
    if (port >= 0) SetUsbPort(port);
}

void TLinkSetupModel::SetUsbSelection(int index) {
    UsbSelection_ = index >= 0 && index < UsbDevices_.Count() ? index : -1;
}

void TLinkSetupModel::SetUsbPort(int port) {
    for (int i = 0; i < UsbDevices_.Count(); ++i) {
        if (UsbDevices_.Item(i).Port == port) {
            UsbSelection_ = i;
            return;
        }
    }
}

int TLinkSetupModel::UsbPort() const {
    // A single adapter counts as chosen even with nothing selected, so OK stays enabled.
    if (UsbDevices_.Count() == 1) return UsbDevices_.Item(0).Port;
    if (UsbSelection_ >= 0) return UsbDevices_.Item(UsbSelection_).Port;
    return -1;
}

void TLinkSetupModel::SetActivePage(int page) {
    if (HasPage(page)) ActivePage_ = page;
}

bool TLinkSetupModel::OkEnabled() const { return ActivePage_ != UsbPage || UsbPort() >= 0; }

std::vector<std::string> TLinkSetupModel::Problems() const {
    // Only the Ethernet page holds typed values to check; the serial and USB pages give no
    // problems.
    if (ActivePage_ != UdpPage) return {};
    std::vector<std::string> problems;
    // All three fields are checked, so every faulty field gets its own line rather than only the
    // first.
    for (std::string problem :
         {Ipv4FieldProblem("Remote IP addr", IpAddress), PortProblem("Remote port", RemotePortText_),
          PortProblem("Local port", LocalPortText_)}) {
        if (!problem.empty()) problems.push_back(std::move(problem));
    }
    return problems;
}

LinkSettings TLinkSetupModel::Link(const LinkSettings& base) const {
    LinkSettings link = base;
    link.Type = static_cast<LinkSettings::Layer>(ActivePage_);
    // Baudrate is 0 while no item is selected and no nonzero rate was set; base's rate is kept
    // then.
    if (Baudrate() > 0) link.Baudrate = Baudrate();
    if (DeviceAddress_ >= 0 && DeviceAddress_ <= 255) link.BusAddress = static_cast<uint8_t>(DeviceAddress_);
    // The host is copied even when it is no IPv4 address, as LinkSettings stores such text;
    // Problems reports it.
    link.UdpHost = IpAddress;
    link.RemotePort = PortValue(RemotePortText_).value_or(base.RemotePort);
    link.LocalPort = PortValue(LocalPortText_).value_or(base.LocalPort);
    const int usb = UsbPort();
    // The USB port is taken only on the USB page, so other pages keep base's.
    if (ActivePage_ == UsbPage && usb >= 0 && usb <= 255) link.UsbPort = static_cast<uint8_t>(usb);
    return link;
}

std::vector<std::string> PingCommand(const std::string& address) {
    // The Debian alternative names the user's terminal (every one of them takes -T and
    // -e); ping runs until the window is closed. The address goes as one argument, never
    // through a shell.
    return {"x-terminal-emulator", "-T", "Ping " + address, "-e", "ping", address};
}

std::vector<std::string> PingCountedCommand(const std::string& address) {
    // -c 4 makes ping end on its own after four echo requests, so its output can be collected.
    return {"ping", "-c", "4", address};
}

}  // namespace ryvorn
