// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/link_setup_model.h"
#include "link/serial_port_map.h"
#include "link/serial_port_source.h"
#include "link/usb_discover.h"

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

namespace ryvorn {

class TFraComSetup;
class TfraUdpSetup;
class TFraUsbSetup;

// "Communication Setup": collects how the PC reaches the controller. The main window
// presets it with the link of the settings and applies the link it returns; the rules
// live in TLinkSetupModel and the pages only show and edit that state.
class TComportSetup : public QDialog {
    Q_OBJECT

  public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    // pageMask: bit 0 "Comport", bit 1 "Ethernet", bit 2 "Usb"; the main window passes 7.
    explicit TComportSetup(QWidget* parent = nullptr, int pageMask = TLinkSetupModel::AllPages);
    // Lists the ports of `source` under the numbers of `map` (tests, the screenshots).
    TComportSetup(std::shared_ptr<TSerialPortSource> source, SerialPortMap map, QWidget* parent = nullptr,
                  int pageMask = TLinkSetupModel::AllPages);

    // Every field from the link: serial port, baud rate, device address, IP address, the
    // default ports (the link's defaults), the ports, USB port, and its layer's page.
    void SetLink(const LinkSettings& link);
    // The fields as a link over `base` (TLinkSetupModel::Link), the serial port the
    // picker's when it has one.
    LinkSettings Link(const LinkSettings& base) const;

    void SetSerialPort(int port);
    int SerialPort() const;
    void SetBaudrate(uint32_t rate);
    uint32_t Baudrate() const { return Model_.Baudrate(); }
    void SetDeviceAddress(int address);
    int DeviceAddress() const { return Model_.DeviceAddress(); }
    void SetIpAddress(const std::string& address);
    std::string IpAddress() const { return Model_.IpAddress; }
    void SetRemotePort(int port);
    void SetLocalPort(int port);
    // None while a field is not a whole number.
    std::optional<int> RemotePort() const { return Model_.RemotePort(); }
    std::optional<int> LocalPort() const { return Model_.LocalPort(); }
    void SetDefaultLocalPort(int port);
    void SetDefaultRemotePort(int port);
    // A layer number: 0 serial, 1 UDP, 2 USB. Making the USB page active runs the
    // discovery.
    void SetActivePage(int page);
    int ActivePage() const { return Model_.ActivePage(); }
    void SetUsbPort(int port);
    int UsbPort() const { return Model_.UsbPort(); }

    const TLinkSetupModel& Model() const { return Model_; }
    TFraComSetup* ComSetup() const { return Com_; }
    TfraUdpSetup* UdpSetup() const { return Udp_; }
    TFraUsbSetup* UsbSetup() const { return Usb_; }
    QTabWidget* Pages() const { return Pages_; }
    QPushButton* OkButton() const { return Ok_; }

    // OK closes with mrOk, only while OK is enabled and the values make a link: else the
    // page shows why, naming the fields, and the dialog stays open. Cancel and Escape close
    // with mrCancel.
    void accept() override;
    void reject() override;

  private:
    void Connect();
    void OnPageChanged(int page);
    void RunUsbDiscovery();
    void Ping();
    // Show the model's state; the widgets' own signals stay blocked meanwhile.
    void ShowPorts();
    void ShowUsbDevices();
    void UpdateOk();
    void ShowProblems(const std::vector<std::string>& problems);

    TLinkSetupModel Model_;
    TUsbDiscover Discover_;
    TFraComSetup* Com_;
    TfraUdpSetup* Udp_;
    TFraUsbSetup* Usb_;
    QTabWidget* Pages_;
    QDialogButtonBox* Buttons_;
    QPushButton* Ok_;
};

}  // namespace ryvorn
