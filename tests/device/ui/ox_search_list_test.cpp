// SPDX-License-Identifier: MIT
#include "device/ui/ox_search_list.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "device/search_thread.h"
#include "link/com_udp.h"
#include "link/ox_udp.h"
#include "sim/sim_controller.h"
#include "sim/sim_udp.h"
#include "tests/device/scripted_protocol.h"
#include "tests/support/ui/qt_test_main.h"

namespace ryvorn {

namespace {

using testing::Bytes;
constexpr int Deadline = 30000;  // ms

// A bus with controllers at nodes 0, 5, 9 and 255 (node 5 without the software address);
// node 3 answers the id request and nothing else.
std::optional<Bytes> Bus(int32_t node, const Bytes& request) {
    if (node != 0 && node != 3 && node != 5 && node != 9 && node != 255) return std::nullopt;
    if (request == Bytes{0x5D}) return Bytes{0x5D, 0x06, static_cast<uint8_t>(node)};
    if (node == 3) return std::nullopt;
    if (request == Bytes{0x5A}) return Bytes{0x5A, 0x01, 0x02};
    if (request == Bytes{0x60, 0x00}) return Bytes{static_cast<uint8_t>(node == 5 ? 'N' : 'U')};
    return std::nullopt;
}

QStringList Rows(const QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

void Select(QListWidget* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (int row : rows) list->item(row)->setSelected(true);
}

struct Enabled {
    bool move, moveAll, back, backAll;
};

Enabled Buttons(const TOxSearchList& dialog) {
    return {dialog.MoveButton()->isEnabled(), dialog.MoveAllButton()->isEnabled(),
            dialog.BackButton()->isEnabled(), dialog.BackAllButton()->isEnabled()};
}

}  // namespace

class OxSearchListTest : public QObject {
    Q_OBJECT

  private:
    // Shows the dialog searching `protocol` at once and waits for the search to end.
    static bool SearchToTheEnd(TOxSearchList& dialog, TBaseProtocol& protocol) {
        QSignalSpy done(&dialog, &TOxSearchList::SearchDone);
        dialog.SetProtocol(&protocol);
        dialog.SetSearchOnShow(true);
        dialog.show();
        return QTest::qWaitForWindowExposed(&dialog) && (done.count() > 0 || done.wait(Deadline));
    }

  private slots:
    // Every node from 0 to 255 is asked; only full answers are listed, in order, and the
    // dialog is ready again with the progress at the last node.
    void SerialSearchListsTheControllersAndEndsReady() {
        testing::ScriptedProtocol protocol(Bus);
        TOxSearchList dialog;
        QSignalSpy results(&dialog, &TOxSearchList::ResultShown);
        QVERIFY(SearchToTheEnd(dialog, protocol));

        QCOMPARE(results.count(), 256);
        QCOMPARE(Rows(dialog.SourceList()),
                 (QStringList{"  0 I:0600 V:0102 Swad", "  5 I:0605 V:0102", "  9 I:0609 V:0102 Swad",
                              "255 I:06FF V:0102 Swad"}));
        QCOMPARE(dialog.SourceCount()->text(), QStringLiteral("4"));
        QCOMPARE(dialog.DestinationCount()->text(), QStringLiteral("0"));
        QCOMPARE(dialog.Progress()->value(), 255);
        QCOMPARE(dialog.CurrentAddress()->text(), QStringLiteral("255"));
        QVERIFY(dialog.ProgressPanel()->isVisible());
        QVERIFY(!dialog.BroadcastPanel()->isVisible());
        QVERIFY(dialog.SearchButton()->isEnabled());
        QVERIFY(!dialog.Searching());
        const Enabled buttons = Buttons(dialog);
        QVERIFY(buttons.move && buttons.moveAll && !buttons.back && !buttons.backAll);
    }

    // Moves between the lists: the selection moves, the list moved from selects its first
    // selected index again (clamped), counts and buttons follow, and a second search does
    // not list again what the destination holds. OK hands the destination back.
    void MovingLinesBetweenTheLists() {
        testing::ScriptedProtocol protocol(Bus);
        TOxSearchList dialog;
        QVERIFY(SearchToTheEnd(dialog, protocol));
        QListWidget* source = dialog.SourceList();
        QListWidget* destination = dialog.DestinationList();

        Select(source, {1, 3});
        QTest::mouseClick(dialog.MoveButton(), Qt::LeftButton);
        QCOMPARE(Rows(source), (QStringList{"  0 I:0600 V:0102 Swad", "  9 I:0609 V:0102 Swad"}));
        QCOMPARE(Rows(destination), (QStringList{"  5 I:0605 V:0102", "255 I:06FF V:0102 Swad"}));
        QCOMPARE(source->selectedItems().size(), 1);
        QCOMPARE(source->currentRow(), 1);  // the first selected index, selected again
        QCOMPARE(dialog.SourceCount()->text(), QStringLiteral("2"));
        QCOMPARE(dialog.DestinationCount()->text(), QStringLiteral("2"));

        // A double click moves the destination's selection back; the last line is
        // selected again, clamped.
        Select(destination, {1});
        const QRect last = destination->visualItemRect(destination->item(1));
        // As a user's double click arrives: a click, then the double click.
        QTest::mouseClick(destination->viewport(), Qt::LeftButton, {}, last.center());
        QTest::mouseDClick(destination->viewport(), Qt::LeftButton, {}, last.center());
        QCOMPARE(Rows(destination), QStringList{"  5 I:0605 V:0102"});
        QCOMPARE(destination->currentRow(), 0);
        QCOMPARE(source->count(), 3);

        // A second search lists the source afresh and leaves out what the destination holds.
        QSignalSpy done(&dialog, &TOxSearchList::SearchDone);
        QTest::mouseClick(dialog.SearchButton(), Qt::LeftButton);
        QVERIFY(!dialog.SearchButton()->isEnabled());
        QVERIFY(done.wait(Deadline));
        QCOMPARE(source->count(), 3);
        QVERIFY(!Rows(source).contains("  5 I:0605 V:0102"));

        QTest::mouseClick(dialog.MoveAllButton(), Qt::LeftButton);
        QCOMPARE(source->count(), 0);
        QCOMPARE(destination->count(), 4);
        Enabled buttons = Buttons(dialog);
        QVERIFY(!buttons.move && !buttons.moveAll && buttons.back && buttons.backAll);
        QCOMPARE(dialog.SourceCount()->text(), QStringLiteral("0"));
        QCOMPARE(dialog.DestinationCount()->text(), QStringLiteral("4"));

        QTest::mouseClick(dialog.BackAllButton(), Qt::LeftButton);
        QCOMPARE(source->count(), 4);
        QCOMPARE(destination->count(), 0);
        buttons = Buttons(dialog);
        QVERIFY(buttons.move && buttons.moveAll && !buttons.back && !buttons.backAll);

        Select(source, {0, 2});
        QTest::mouseClick(dialog.MoveButton(), Qt::LeftButton);
        QVERIFY(dialog.SelectedDevices().empty());  // not closed with OK yet
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), TOxSearchList::mrOk);
        QCOMPARE(dialog.SelectedDevices(),
                 (std::vector<std::string>{"  0 I:0600 V:0102 Swad", "  9 I:0609 V:0102 Swad"}));
    }

    // The filter sees the id code and version of each new device and keeps the refused
    // ones out of the lists.
    void TheFilterKeepsRefusedDevicesOut() {
        testing::ScriptedProtocol protocol(Bus);
        TOxSearchList dialog;
        std::vector<std::pair<uint16_t, uint16_t>> asked;
        dialog.SetDeviceFilter([&](uint16_t idCode, uint16_t version, bool& accept) {
            asked.emplace_back(idCode, version);
            accept = idCode != 0x0609;
        });
        QVERIFY(SearchToTheEnd(dialog, protocol));
        QCOMPARE(asked.size(), size_t{4});
        QCOMPARE(asked[2], (std::pair<uint16_t, uint16_t>{0x0609, 0x0102}));
        QCOMPARE(Rows(dialog.SourceList()),
                 (QStringList{"  0 I:0600 V:0102 Swad", "  5 I:0605 V:0102", "255 I:06FF V:0102 Swad"}));
    }

    // Closing during a serial search stops it without waiting for the rest of the bus:
    // from node 10 on every node stays silent for the whole node time-out, as on a real
    // line, so the pass would take most of a minute. Nothing the stopped search left
    // queued reaches the lists, and the dialog is not left busy.
    void ClosingDuringASerialSearchStopsIt() {
        std::mutex mutex;
        std::condition_variable changed;
        int reached = -1;
        bool released = false;
        testing::ScriptedProtocol protocol([&](int32_t node, const Bytes& request) -> std::optional<Bytes> {
            std::unique_lock lock(mutex);
            reached = std::max(reached, static_cast<int>(node));
            changed.notify_all();
            if (node >= 10) {
                changed.wait_for(lock, std::chrono::milliseconds(TSearchTHread::NodeTimeout),
                                 [&] { return released; });
                return std::nullopt;
            }
            return Bus(node, request);
        });
        TOxSearchList dialog;
        dialog.SetProtocol(&protocol);
        dialog.SetSearchOnShow(true);
        dialog.show();
        {
            std::unique_lock lock(mutex);
            QVERIFY(
                changed.wait_for(lock, std::chrono::milliseconds(Deadline), [&] { return reached >= 10; }));
        }
        QVERIFY(dialog.Searching());
        dialog.reject();
        {
            std::lock_guard lock(mutex);
            released = true;
            QVERIFY(reached < 255);
        }
        QCOMPARE(dialog.result(), TOxSearchList::mrCancel);
        QVERIFY(!dialog.Searching());
        QVERIFY(dialog.SearchButton()->isEnabled());
        // The results the stopped search posted are dropped unseen.
        const QStringList before = Rows(dialog.SourceList());
        QCoreApplication::processEvents();
        QCOMPARE(Rows(dialog.SourceList()), before);
        QVERIFY(dialog.SelectedDevices().empty());
    }

    // An Ethernet link gets the broadcast search: the broadcast panel shows the address
    // of the link's network and the devices found while the search runs; closing the
    // dialog during the search ends it "Ready" and leaves the link closed as found.
    void UdpSearchShowsTheBroadcastAndStopsOnClose() {
        sim::SimController controller;
        sim::SimFaults faults;
        sim::SimUdp first{controller, faults};
        sim::SimUdp second{controller, faults};
        std::string error;
        QVERIFY2(first.Open("127.0.0.2", 0, error), error.c_str());
        QVERIFY2(second.Open("127.0.0.3", first.Port(), error), error.c_str());
        if (!first.HearsBroadcast() || !second.HearsBroadcast()) QSKIP("loopback broadcast cannot be bound");
        for (auto* sim : {&first, &second}) {
            sim->SetAnswerBroadcastTwice(true);
            sim->Start();
        }
        TComUdp udp;
        udp.SetLocalPort(0);
        udp.SetRemotePort(first.Port());
        TOxUdp protocol{&udp};
        protocol.SetTimeout(200);

        TOxSearchList dialog;
        QSignalSpy started(&dialog, &TOxSearchList::SearchStarted);
        dialog.SetProtocol(&protocol);
        dialog.SetLinkAddressText("127.0.0.2");
        dialog.SetSearchOnShow(true);
        dialog.show();
        QVERIFY(dialog.BroadcastPanel()->isVisible());
        QVERIFY(!dialog.ProgressPanel()->isVisible());
        QCOMPARE(dialog.Status()->text(), QStringLiteral("Busy"));
        QVERIFY(started.wait(Deadline));
        QCOMPARE(dialog.BroadcastAddress()->text(), QStringLiteral("127.255.255.255"));
        // Each controller answers twice per cycle and is listed once.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.SourceList()->count(), 2, Deadline);
        QCOMPARE(Rows(dialog.SourceList()),
                 (QStringList{"127.0.0.2 I:0617 V:0205 Swad", "127.0.0.3 I:0617 V:0205 Swad"}));
        QCOMPARE(dialog.FoundCount()->text(), QStringLiteral("2"));
        QCOMPARE(dialog.SourceCount()->text(), QStringLiteral("2"));
        QVERIFY(dialog.Searching());
        QVERIFY(!dialog.SearchButton()->isEnabled());

        dialog.reject();
        QCOMPARE(dialog.Status()->text(), QStringLiteral("Ready"));
        QVERIFY(dialog.SearchButton()->isEnabled());
        QVERIFY2(!udp.IsOpen(), "the search opened the link, so it closed it");
    }
};

RYVORN_QT_TEST(OxSearchListTest);

}  // namespace ryvorn

#include "ox_search_list_test.moc"
