// SPDX-License-Identifier: MIT
#include "link/ui/comport_setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <stdexcept>

#include "link/ui/fra_com_setup.h"
#include "link/ui/fra_udp_setup.h"
#include "link/ui/fra_usb_setup.h"
#include "link/ui/serial_combo_box.h"
#include "tests/link/fake_port_source.h"
#include "tests/support/ui/qt_test_main.h"

namespace ryvorn {

namespace {

// The desk's ports, which a test may change (an adapter plugged in) or make fail.
class DeskSource : public TSerialPortSource {
  public:
    // Setting Fail makes the next listing throw; its message is expected word for word inside the
    // dialog's discovery error text.
    std::vector<TSerialPortInfo> Ports() override {
        if (Fail) throw std::runtime_error("udev is gone");
        return List;
    }
    // Starts as DeskPorts() and is edited by tests between refreshes to mimic adapters being
    // unplugged or swapped.
    std::vector<TSerialPortInfo> List = DeskPorts();
    bool Fail = false;
};

// DeskPorts() numbered by the default map: ttyS0 is 1, ttyUSB0 100, ttyUSB1 101 (a
// controller), ttyACM3 203 (a controller).
constexpr int ControllerA = 101;
constexpr int ControllerB = 203;

// Clicks the centre of the tab's rectangle on the bar, so the page changes the way a user changes
// it and not through setCurrentIndex.
void ClickTab(TComportSetup& dialog, int page) {
    QTabBar* bar = dialog.Pages()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
}

// List items take mouse input through the viewport, so the click goes there at the item's visual
// rectangle; the row must already be laid out.
void ClickRow(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Collects the visible row texts so a whole list can be compared in one QCOMPARE.
QStringList Rows(QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

}  // namespace

class ComportSetupTest : public QObject {
    Q_OBJECT

  private:
    // Shared with the dialog, so edits to List or Fail are seen by the dialog's next refresh or
    // discovery.
    std::shared_ptr<DeskSource> Source_;
    std::unique_ptr<TComportSetup> Dialog_;

    // Replacing Dialog_ destroys any dialog opened before in the same test. An empty map gives the
    // default port numbering. The window must be exposed before clicks and visibility checks mean
    // anything, and qFatal stops the run if it never is.
    TComportSetup& Open(int pageMask = TLinkSetupModel::AllPages) {
        Dialog_ = std::make_unique<TComportSetup>(Source_, SerialPortMap::FromText(""), nullptr, pageMask);
        Dialog_->show();
        if (!QTest::qWaitForWindowExposed(Dialog_.get())) qFatal("the dialog never showed");
        return *Dialog_;
    }

    // What the main window passes, in its order.
    static void Preset(TComportSetup& dialog, int remotePort, int page, int usbPort) {
        // The active page is set before the USB port, so a USB preset meets an adapter list that
        // discovery has already filled. The default ports come last, after the ports they are
        // compared with.
        dialog.SetSerialPort(100);
        dialog.SetBaudrate(57600);
        dialog.SetDeviceAddress(17);
        dialog.SetIpAddress("192.168.1.40");
        dialog.SetRemotePort(remotePort);
        dialog.SetLocalPort(0);
        dialog.SetActivePage(page);
        dialog.SetUsbPort(usbPort);
        dialog.SetDefaultLocalPort(0);
        dialog.SetDefaultRemotePort(6768);
    }

  private slots:
    // A fresh source for each test, so one test's edits to the port list never reach the next.
    void init() { Source_ = std::make_shared<DeskSource>(); }
    // The dialog goes before the next init replaces the source it holds.
    void cleanup() { Dialog_.reset(); }

    // Without a terminal to run it in, the ping still answers: its output (or why it could
    // not run) comes in a box of its own.
    void pingWithoutATerminalShowsItsOutput() {
        TComportSetup& dialog = Open();
        dialog.SetIpAddress("127.0.0.1");
        // PATH is broken only for the click and restored straight after, so no other test runs
        // without it.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");  // no terminal, and no ping either
        QPushButton* ping = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->toolTip() == QStringLiteral("Ping Ip address")) ping = b;
        QVERIFY(ping);
        ping->click();
        qputenv("PATH", path);
        QMessageBox* box = nullptr;
        // The result box appears asynchronously and is found by its object name; the wait allows
        // up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT((box = dialog.findChild<QMessageBox*>(QStringLiteral("PingResult"))), 10000);
        QCOMPARE(box->text(), QStringLiteral("Ping 127.0.0.1"));
        QVERIFY2(box->informativeText().contains(QStringLiteral("could be started")),
                 qPrintable(box->informativeText()));
    }

    void serialPickerListsPortsInNumberOrderAndKeepsTheSelection() {
        TSerialComboBox combo(Source_, SerialPortMap::FromText(""));
        // Four desk ports appear, ordered by their mapped number, each shown as COM number,
        // description and device path.
        QCOMPARE(combo.count(), 4);
        QCOMPARE(combo.itemText(0), QStringLiteral("COM1  |  Serial port  (/dev/ttyS0)"));
        QCOMPARE(combo.itemText(1), QStringLiteral("COM100  |  FTDI FT232R USB UART  (/dev/ttyUSB0)"));
        QCOMPARE(combo.itemText(3), QStringLiteral("COM203  |  kestrel gauge  (/dev/ttyACM3)"));
        combo.SetPort(101);
        QCOMPARE(combo.Port(), 101);
        // 55 is not listed, so the earlier selection of 101 stays.
        combo.SetPort(55);
        QCOMPARE(combo.Port(), 101);
        // An adapter unplugged before a refresh: the others keep their selection.
        Source_->List.erase(Source_->List.begin() + 2);
        // After the refresh the remaining entries are listed again and 101 is still selected.
        // Removing the first entry next leaves no selection at all, which reads as -1.
        combo.Refresh();
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.Port(), 101);
        Source_->List.erase(Source_->List.begin());
        combo.Refresh();
        QCOMPARE(combo.Port(), -1);
    }

    void presetsReachTheControlsAndComeBack() {
        auto& dialog = Open();
        Preset(dialog, 6768, TLinkSetupModel::UdpPage, ControllerB);
        // UdpPage is tab index 1.
        QCOMPARE(dialog.Pages()->currentIndex(), 1);
        QCOMPARE(dialog.SerialPort(), 100);
        // 57600 appears in the combo under its short label, while Baudrate() still returns the
        // number.
        QCOMPARE(dialog.ComSetup()->Baudrate()->currentText(), QStringLiteral("57K6"));
        QCOMPARE(dialog.Baudrate(), 57600u);
        // Hidden only by its page being in the back: isHidden, not isVisible.
        QVERIFY(!dialog.ComSetup()->Address()->isHidden());
        QVERIFY(!dialog.ComSetup()->AddressLabel()->isHidden());
        QCOMPARE(dialog.DeviceAddress(), 17);
        QCOMPARE(dialog.UdpSetup()->IpAddress()->text(), QStringLiteral("192.168.1.40"));
        QCOMPARE(dialog.IpAddress(), std::string("192.168.1.40"));
        QCOMPARE(dialog.RemotePort(), 6768);
        QCOMPARE(dialog.LocalPort(), 0);
        // Remote 6768 and local 0 equal the defaults given later in Preset, so the box ends up
        // checked and the port panel disabled.
        QVERIFY(dialog.UdpSetup()->UseDefaultPorts()->isChecked());
        QVERIFY(!dialog.UdpSetup()->PortPanel()->isEnabled());
        QCOMPARE(dialog.ActivePage(), 1);
        // The USB port preset before the page showed it: no discovery ran yet.
        QCOMPARE(dialog.UsbPort(), -1);
        QCOMPARE(dialog.UdpSetup()->UseDefaultPorts()->text(), QStringLiteral("Use default port settings."));
    }

    void addressStaysHiddenAndUnlistedRateSelectsNothing() {
        auto& dialog = Open();
        // Without a preset the device address and its label stay hidden.
        QVERIFY(dialog.ComSetup()->Address()->isHidden());
        QVERIFY(dialog.ComSetup()->AddressLabel()->isHidden());
        // 4800 is not in the combo, so nothing is selected, yet Baudrate() still returns 4800.
        dialog.SetBaudrate(4800);
        QCOMPARE(dialog.ComSetup()->Baudrate()->currentIndex(), -1);
        QCOMPARE(dialog.Baudrate(), 4800u);
        // Picking combo index 4 by hand overrides the unlisted rate; that entry is 115200.
        dialog.ComSetup()->Baudrate()->setCurrentIndex(4);
        QCOMPARE(dialog.Baudrate(), 115200u);
    }

    void defaultPortsBoxFollowsTheRuleAndTheUser() {
        auto& dialog = Open();
        // Remote 6770 differs from the default 6768, so the box starts unchecked and the ports
        // stay editable.
        Preset(dialog, 6770, TLinkSetupModel::UdpPage, -1);
        auto* box = dialog.UdpSetup()->UseDefaultPorts();
        QVERIFY(!box->isChecked());
        QVERIFY(dialog.UdpSetup()->PortPanel()->isEnabled());
        QCOMPARE(dialog.UdpSetup()->RemotePort()->value(), 6770);

        // The user edits the local port, then goes back to the defaults.
        auto* local = dialog.UdpSetup()->LocalPort();
        // Selecting all first makes the typed text replace the old value rather than append to it.
        local->selectAll();
        QTest::keyClicks(local, "4000");
        QCOMPARE(dialog.LocalPort(), 4000);
        // The click lands 6 pixels from the left edge at half height, on the check indicator.
        // Checking the box puts both spin boxes back to the defaults, 6768 and 0.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().topLeft() + QPoint(6, box->height() / 2));
        QVERIFY(box->isChecked());
        QVERIFY(!dialog.UdpSetup()->PortPanel()->isEnabled());
        QCOMPARE(dialog.UdpSetup()->RemotePort()->value(), 6768);
        QCOMPARE(dialog.UdpSetup()->LocalPort()->value(), 0);
        QCOMPARE(dialog.RemotePort(), 6768);
        QCOMPARE(dialog.LocalPort(), 0);

        // Unchecking enables the panel again and keeps the default values in it.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().topLeft() + QPoint(6, box->height() / 2));
        QVERIFY(!box->isChecked());
        QVERIFY(dialog.UdpSetup()->PortPanel()->isEnabled());
        // A setter that lands on the defaults checks the box again.
        dialog.SetRemotePort(6768);
        QVERIFY(box->isChecked());
    }

    void usbPageDiscoversOnEntryAndGatesOk() {
        auto& dialog = Open();
        // The default page needs no adapter, so OK starts enabled.
        QVERIFY(dialog.OkButton()->isEnabled());
        ClickTab(dialog, TLinkSetupModel::UsbPage);
        QCOMPARE(dialog.ActivePage(), 2);
        auto* list = dialog.UsbSetup()->Devices();
        // Entering the USB page runs discovery. Only the two controllers are listed, each
        // description keeping its trailing space.
        QCOMPARE(Rows(list),
                 (QStringList{QStringLiteral("ZIMRA HVR-5150 USB "), QStringLiteral("kestrel gauge ")}));
        QVERIFY2(!dialog.OkButton()->isEnabled(), "two adapters and none chosen");
        // With two adapters listed, OK waits for a choice; clicking row 1 picks the adapter
        // numbered 203.
        ClickRow(list, 1);
        QCOMPARE(dialog.UsbPort(), ControllerB);
        QVERIFY(dialog.OkButton()->isEnabled());

        // Another page never needs an adapter.
        list->setCurrentRow(-1);
        QVERIFY(!dialog.OkButton()->isEnabled());
        ClickTab(dialog, TLinkSetupModel::UdpPage);
        QVERIFY(dialog.OkButton()->isEnabled());

        // One adapter left: it is the choice without a selection.
        Source_->List.pop_back();
        ClickTab(dialog, TLinkSetupModel::UsbPage);
        QCOMPARE(list->count(), 1);
        QCOMPARE(dialog.UsbPort(), ControllerA);
        QVERIFY(dialog.OkButton()->isEnabled());
    }

    void usbPortPresetSelectsTheListedAdapter() {
        auto& dialog = Open();
        // The page is set before the port in Preset, so the list is already filled and 203 selects
        // row 1.
        Preset(dialog, 6768, TLinkSetupModel::UsbPage, ControllerB);
        QCOMPARE(dialog.UsbSetup()->Devices()->currentRow(), 1);
        QCOMPARE(dialog.UsbPort(), ControllerB);
        QVERIFY(dialog.OkButton()->isEnabled());
        // "Discover" after the adapter was unplugged and another plugged in.
        Source_->List.back().DevicePath = "/dev/ttyACM4";
        QTest::mouseClick(dialog.UsbSetup()->Discover(), Qt::LeftButton);
        QCOMPARE(dialog.UsbSetup()->Devices()->count(), 2);
        QCOMPARE(dialog.UsbPort(), -1);
        QVERIFY(!dialog.OkButton()->isEnabled());
    }

    void discoveryErrorIsShownAndLeavesTheListEmpty() {
        auto& dialog = Open();
        // Switching the page in code runs discovery too, filling the list with both controllers.
        dialog.SetActivePage(TLinkSetupModel::UsbPage);
        QCOMPARE(dialog.UsbSetup()->Devices()->count(), 2);
        Source_->Fail = true;
        QTest::mouseClick(dialog.UsbSetup()->Discover(), Qt::LeftButton);
        QCOMPARE(dialog.UsbSetup()->Devices()->count(), 0);
        // isVisibleTo is used because visibility is judged relative to the dialog, not the screen.
        QVERIFY(dialog.UsbSetup()->Error()->isVisibleTo(&dialog));
        QCOMPARE(dialog.UsbSetup()->Error()->text(),
                 QStringLiteral("Error while querying the usb devices, error message is udev is gone "));
        QVERIFY(!dialog.OkButton()->isEnabled());
        Source_->Fail = false;
        // A discovery that succeeds hides the earlier error again.
        QTest::mouseClick(dialog.UsbSetup()->Discover(), Qt::LeftButton);
        QVERIFY(!dialog.UsbSetup()->Error()->isVisibleTo(&dialog));
    }

    void pageMaskHidesPages() {
        // In mask 0b110, bit 0 is the COM page and is hidden. The first visible page, 1, becomes
        // active, and asking for the hidden page changes nothing.
        auto& dialog = Open(0b110);
        QVERIFY(!dialog.Pages()->isTabVisible(0));
        QVERIFY(dialog.Pages()->isTabVisible(1));
        QVERIFY(dialog.Pages()->isTabVisible(2));
        QCOMPARE(dialog.ActivePage(), 1);
        dialog.SetActivePage(TLinkSetupModel::ComPage);
        QCOMPARE(dialog.ActivePage(), 1);
        QCOMPARE(dialog.Pages()->currentIndex(), 1);
    }

    // A stored address that is none is shown for mending; OK refuses it, naming the field,
    // until it is mended, and the link comes back with what the fields hold.
    void okRefusesAnAddressThatIsNoneUntilItIsMended() {
        auto& dialog = Open();
        // A stored UDP link whose host has only two parts, with a non-default remote port.
        LinkSettings stored;
        stored.Type = LinkSettings::Layer::Udp;
        stored.UdpHost = "10.1";
        stored.RemotePort = 6770;
        dialog.SetLink(stored);
        QCOMPARE(dialog.ActivePage(), int(TLinkSetupModel::UdpPage));
        QCOMPARE(dialog.UdpSetup()->IpAddress()->text(), QStringLiteral("10.1"));
        QVERIFY(!dialog.UdpSetup()->UseDefaultPorts()->isChecked());
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        // A refused OK emits no finished signal, and the problem is shown on the UDP page instead.
        QCOMPARE(finished.count(), 0);
        QVERIFY(dialog.UdpSetup()->Problems()->isVisibleTo(&dialog));
        QCOMPARE(dialog.UdpSetup()->Problems()->text(),
                 QStringLiteral("Remote IP addr: \"10.1\" is not an IPv4 address (it has 2 parts, not 4)"));

        QLineEdit* ip = dialog.UdpSetup()->IpAddress();
        ip->selectAll();
        // Editing the field clears the shown problem at once, before OK is pressed again.
        QTest::keyClicks(ip, "10.1.2.3");
        QVERIFY(!dialog.UdpSetup()->Problems()->isVisibleTo(&dialog));
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), TComportSetup::mrOk);
        // Link(stored) gives back the stored settings with the dialog's fields applied: the new
        // host, the kept port and the UDP type.
        const LinkSettings chosen = dialog.Link(stored);
        QCOMPARE(chosen.UdpHost, std::string("10.1.2.3"));
        QCOMPARE(chosen.RemotePort, uint16_t(6770));
        QCOMPARE(int(chosen.Type), int(LinkSettings::Layer::Udp));
    }

    void okAndCancelGiveTheirModalResults() {
        auto& dialog = Open();
        // OK on the default page finishes at once with mrOk.
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), TComportSetup::mrOk);

        // Opening again destroys the first dialog; Escape then finishes the new one with mrCancel.
        auto& again = Open();
        QSignalSpy cancelled(&again, &QDialog::finished);
        QTest::keyClick(&again, Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(cancelled.at(0).at(0).toInt(), TComportSetup::mrCancel);

        // A disabled OK does not close the dialog, not even through Return.
        auto& usb = Open();
        QSignalSpy refused(&usb, &QDialog::finished);
        usb.SetActivePage(TLinkSetupModel::UsbPage);
        QVERIFY(!usb.OkButton()->isEnabled());
        // A direct accept() and the Return key both go through the disabled OK, so neither closes
        // the dialog.
        usb.accept();
        QTest::keyClick(&usb, Qt::Key_Return);
        QCOMPARE(refused.count(), 0);
        QVERIFY(usb.isVisible());
    }
};

// Registers the test class with the shared Qt test entry point.
RYVORN_QT_TEST(ComportSetupTest);

}  // namespace ryvorn

#include "comport_setup_test.moc"
