// SPDX-License-Identifier: MIT
#include "link/ui/comport_setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/ipv4_text.h"
#include "base/log.h"
#include "link/ui/fra_com_setup.h"
#include "link/ui/fra_udp_setup.h"
#include "link/ui/fra_usb_setup.h"
#include "link/ui/serial_combo_box.h"

namespace ryvorn {

// Delegates to the full constructor, using the port source from MakeUdevPortSource and the port
// map from SerialPortMap::FromEnvironment.
TComportSetup::TComportSetup(QWidget* parent, int pageMask)
    : TComportSetup(MakeUdevPortSource(), SerialPortMap::FromEnvironment(), parent, pageMask) {}

// Discover_ takes `source` by value, so it gets a copy and Com_ still receives the same non-null
// pointer. Ok_ is read from Buttons_, which works only because Buttons_ is declared, and so built,
// before Ok_.
TComportSetup::TComportSetup(std::shared_ptr<TSerialPortSource> source, SerialPortMap map, QWidget* parent,
                             int pageMask)
    : QDialog(parent),
      Model_(pageMask),
      Discover_(source, map),
      Com_(new TFraComSetup(source, map)),
      Udp_(new TfraUdpSetup),
      Usb_(new TFraUsbSetup),
      Pages_(new QTabWidget),
      Buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)),
      Ok_(Buttons_->button(QDialogButtonBox::Ok)) {
    setWindowTitle(QStringLiteral("Communication Setup"));
    // The tab index is the link layer, so every page is added and the mask only hides.
    Pages_->addTab(Com_, QStringLiteral("Comport"));
    Pages_->addTab(Udp_, QStringLiteral("Ethernet"));
    Pages_->addTab(Usb_, QStringLiteral("Usb"));
    // A hidden tab keeps its index, so page numbers, tab indexes and link types stay the same
    // whatever the mask.
    for (int page = TLinkSetupModel::ComPage; page <= TLinkSetupModel::UsbPage; ++page) {
        Pages_->setTabVisible(page, Model_.HasPage(page));
    }
    // Enter then presses OK, which still passes through accept() and its checks.
    Ok_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages_);
    layout->addWidget(Buttons_);

    // The combo's first index is copied into the model by hand, because the signal that keeps them
    // in step is only connected afterwards.
    Model_.SetBaudItem(Com_->Baudrate()->currentIndex());
    Connect();
    // This runs after Connect(), so a USB start page already has its discovery and OK state wired
    // up.
    SetActivePage(Model_.ActivePage());
}

void TComportSetup::Connect() {
    // Routed to the accept() override, which can refuse and keep the dialog open.
    connect(Buttons_, &QDialogButtonBox::accepted, this, &TComportSetup::accept);
    connect(Buttons_, &QDialogButtonBox::rejected, this, &TComportSetup::reject);
    // User tab switches reach the model through this. SetActivePage blocks this signal and calls
    // OnPageChanged itself.
    connect(Pages_, &QTabWidget::currentChanged, this, &TComportSetup::OnPageChanged);

    connect(Com_->Baudrate(), &QComboBox::currentIndexChanged, this,
            [this](int index) { Model_.SetBaudItem(index); });
    connect(Com_->Address(), &QSpinBox::valueChanged, this,
            [this](int value) { Model_.SetDeviceAddress(value); });

    // The validator allows only digits and dots, so the Latin-1 conversion loses nothing. Each
    // edit clears the refusal text from the last OK.
    connect(Udp_->IpAddress(), &QLineEdit::textChanged, this, [this](const QString& text) {
        Model_.IpAddress = text.toLatin1().toStdString();
        ShowProblems({});
    });
    connect(Udp_->Ping(), &QPushButton::clicked, this, &TComportSetup::Ping);
    connect(Udp_->UseDefaultPorts(), &QCheckBox::toggled, this, [this](bool checked) {
        Model_.SetUseDefaultPorts(checked);
        ShowPorts();
    });
    // textChanged rather than valueChanged, so a half-typed or empty field also reaches the model
    // as text.
    connect(Udp_->RemotePort(), &QSpinBox::textChanged, this, [this](const QString& text) {
        Model_.SetRemotePortText(text.toLatin1().toStdString());
        ShowProblems({});
    });
    connect(Udp_->LocalPort(), &QSpinBox::textChanged, this, [this](const QString& text) {
        Model_.SetLocalPortText(text.toLatin1().toStdString());
        ShowProblems({});
    });

    connect(Usb_->Discover(), &QPushButton::clicked, this, &TComportSetup::RunUsbDiscovery);
    // ShowUsbDevices blocks this signal while it rebuilds the list, so clearing the list cannot
    // reset the model's selection to -1.
    connect(Usb_->Devices(), &QListWidget::currentRowChanged, this, [this](int row) {
        Model_.SetUsbSelection(row);
        UpdateOk();
    });
}

void TComportSetup::SetLink(const LinkSettings& link) {
    // The default ports come from a default-built LinkSettings, not from `link`.
    const LinkSettings defaults;
    SetSerialPort(link.SerialPort);
    SetBaudrate(link.Baudrate);
    SetDeviceAddress(link.BusAddress);
    SetIpAddress(link.UdpHost);
    // Defaults go in before the link's own ports, so the last ShowPorts shows the model with both
    // set.
    SetDefaultLocalPort(defaults.LocalPort);
    SetDefaultRemotePort(defaults.RemotePort);
    SetRemotePort(link.RemotePort);
    SetLocalPort(link.LocalPort);
    SetUsbPort(link.UsbPort);
    // The page is set last, so a USB link's discovery runs with the USB port already in the model.
    SetActivePage(static_cast<int>(link.Type));
}

// Only the serial port comes from the picker. Every other field comes from the model.
LinkSettings TComportSetup::Link(const LinkSettings& base) const {
    LinkSettings link = Model_.Link(base);
    const int port = SerialPort();
    // Only 0..255 fits the byte. Nothing selected (-1), or a number like 300, leaves the port that
    // Model_.Link gave.
    if (port >= 0 && port <= 255) link.SerialPort = static_cast<uint8_t>(port);
    return link;
}

// A port the picker does not list is ignored, and the previous selection stays.
void TComportSetup::SetSerialPort(int port) { Com_->Port()->SetPort(port); }

int TComportSetup::SerialPort() const { return Com_->Port()->Port(); }

// The model decides the item. The blocker stops the combo's index signal from writing that item
// back.
void TComportSetup::SetBaudrate(uint32_t rate) {
    Model_.SetBaudrate(rate);
    const QSignalBlocker block(Com_->Baudrate());
    Com_->Baudrate()->setCurrentIndex(Model_.BaudItem());
}

void TComportSetup::SetDeviceAddress(int address) {
    Model_.SetDeviceAddress(address);
    const QSignalBlocker block(Com_->Address());
    Com_->Address()->setValue(address);
    // The constructor hid the address fields; only this setter shows them.
    Com_->AddressLabel()->setVisible(true);
    Com_->Address()->setVisible(true);
}

void TComportSetup::SetIpAddress(const std::string& address) {
    // A stored text that is no address is shown as it is, for the user to mend: OK refuses
    // it, naming the field, until then.
    const std::optional<uint32_t> parsed = ParseIpv4(address);
    // setText is not blocked, so the textChanged handler also stores the shown text in
    // Model_.IpAddress and clears the problems.
    Udp_->IpAddress()->setText(QString::fromLatin1(parsed ? FormatIpv4(*parsed) : address));
}

void TComportSetup::SetRemotePort(int port) {
    Model_.SetRemotePort(port);
    ShowPorts();
}

void TComportSetup::SetLocalPort(int port) {
    Model_.SetLocalPort(port);
    ShowPorts();
}

void TComportSetup::SetDefaultLocalPort(int port) {
    Model_.SetDefaultLocalPort(port);
    ShowPorts();
}

void TComportSetup::SetDefaultRemotePort(int port) {
    Model_.SetDefaultRemotePort(port);
    ShowPorts();
}

// The tab index is read back from the model instead of using `page`, so the tab shows whatever
// page the model keeps.
void TComportSetup::SetActivePage(int page) {
    Model_.SetActivePage(page);
    {
        const QSignalBlocker block(Pages_);
        Pages_->setCurrentIndex(Model_.ActivePage());
    }
    // The setter runs the page change itself: the tab may be current already.
    OnPageChanged(Model_.ActivePage());
}

// The list is rebuilt so that its selection follows the model.
void TComportSetup::SetUsbPort(int port) {
    Model_.SetUsbPort(port);
    ShowUsbDevices();
}

// Reached from user tab switches and from SetActivePage. Each switch to the USB page discovers
// again.
void TComportSetup::OnPageChanged(int page) {
    Model_.SetActivePage(page);
    if (Model_.ActivePage() == TLinkSetupModel::UsbPage) RunUsbDiscovery();
    UpdateOk();
}

// On a throw, Discover_ may still hold the entries before the faulty name, but the model gets an
// empty list. The error label shows only when there is text.
void TComportSetup::RunUsbDiscovery() {
    QString error;
    try {
        Discover_.Discover();
        Model_.SetUsbDevices(Discover_.Devices());
    } catch (const std::exception& e) {  // a bad friendly name, or the platform failing to list
        Model_.SetUsbDevices({});
        error = QStringLiteral("Error while querying the usb devices, error message is %1 ")
                    .arg(QString::fromLatin1(e.what()));
    }
    Usb_->Error()->setText(error);
    Usb_->Error()->setVisible(!error.isEmpty());
    // This also calls UpdateOk, so OK follows the new device list.
    ShowUsbDevices();
}

void TComportSetup::Ping() {
    // Element 0 is the program and the rest are its arguments; the same holds for `counted` below.
    const auto command = PingCommand(Model_.IpAddress);
    QStringList arguments;
    for (size_t i = 1; i < command.size(); ++i) arguments << QString::fromLatin1(command[i]);
    // Detached: the dialog neither waits for the terminal nor owns it.
    if (QProcess::startDetached(QString::fromLatin1(command.front()), arguments)) return;
    LogDebug("cannot start " + command.front() + " to ping " + Model_.IpAddress);
    // No terminal here: four pings run in the background and their output is shown when
    // they are done, so that the dialog stays usable meanwhile.
    const auto counted = PingCountedCommand(Model_.IpAddress);
    QStringList countedArguments;
    for (size_t i = 1; i < counted.size(); ++i) countedArguments << QString::fromLatin1(counted[i]);
    // Parented to the dialog, so it is deleted with the dialog even if it never reports back.
    auto* ping = new QProcess(this);
    // Merged channels make readAll return error output as well.
    ping->setProcessChannelMode(QProcess::MergedChannels);
    // The address is copied now, so later edits to the field do not change the result box's title.
    const QString address = QString::fromLatin1(Model_.IpAddress);
    // The box is opened non-modally and deletes itself on close. The process is released once its
    // result is shown.
    const auto show = [this, ping, address](const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Information, windowTitle(),
                                    QStringLiteral("Ping %1").arg(address), QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("PingResult"));
        box->setInformativeText(text);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        ping->deleteLater();
    };
    connect(ping, &QProcess::finished, this,
            [ping, show](int, QProcess::ExitStatus) { show(QString::fromLocal8Bit(ping->readAll())); });
    // Only a failure to start shows a box from here.
    connect(ping, &QProcess::errorOccurred, this, [ping, show](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            show(QStringLiteral("Neither a terminal (x-terminal-emulator) nor ping could be started."));
    });
    ping->start(QString::fromLatin1(counted.front()), countedArguments);
}

// Blocking all three widgets keeps their change handlers from writing the widget values back over
// the model's text.
void TComportSetup::ShowPorts() {
    const QSignalBlocker blockBox(Udp_->UseDefaultPorts());
    const QSignalBlocker blockRemote(Udp_->RemotePort());
    const QSignalBlocker blockLocal(Udp_->LocalPort());
    Udp_->UseDefaultPorts()->setChecked(Model_.UseDefaultPorts());
    // A field the user is still typing in (empty, say) keeps its text.
    const auto show = [](QSpinBox* field, const std::string& text) {
        bool valid = false;
        const int value = QString::fromLatin1(text).toInt(&valid);
        // For example, "502" sets 502, while "" or "5a" fails toInt and the field keeps what the
        // user typed.
        if (valid) field->setValue(value);
    };
    show(Udp_->RemotePort(), Model_.RemotePortText());
    show(Udp_->LocalPort(), Model_.LocalPortText());
    Udp_->PortPanel()->setEnabled(Model_.PortPanelEnabled());
}

void TComportSetup::ShowUsbDevices() {
    // Without the blocker, clear() and the refill would send row changes into
    // Model_.SetUsbSelection.
    const QSignalBlocker block(Usb_->Devices());
    const auto& devices = Model_.UsbDevices();
    Usb_->Devices()->clear();
    for (int i = 0; i < devices.Count(); ++i)
        Usb_->Devices()->addItem(QString::fromLatin1(devices.Item(i).Description));
    // The row comes from the model; -1 leaves no row current.
    Usb_->Devices()->setCurrentRow(Model_.UsbSelection());
    UpdateOk();
}

void TComportSetup::UpdateOk() { Ok_->setEnabled(Model_.OkEnabled()); }

void TComportSetup::ShowProblems(const std::vector<std::string>& problems) {
    QStringList lines;
    for (const std::string& problem : problems) lines << QString::fromLatin1(problem);
    // An empty list hides the label. The text always goes to the Ethernet page, whichever page is
    // current.
    Udp_->Problems()->setText(lines.join(QLatin1Char('\n')));
    Udp_->Problems()->setVisible(!lines.isEmpty());
}

void TComportSetup::accept() {
    // This guards against the Enter key as well, since the default button reaches here even when
    // OK's state has changed.
    if (!Model_.OkEnabled()) return;
    const std::vector<std::string> problems = Model_.Problems();
    ShowProblems(problems);
    // exec() then returns mrOk, which is 1.
    if (problems.empty()) done(mrOk);
}

// exec() returns 2 here, not QDialog::Rejected (0), so callers must compare with mrCancel.
void TComportSetup::reject() { done(mrCancel); }

}  // namespace ryvorn
