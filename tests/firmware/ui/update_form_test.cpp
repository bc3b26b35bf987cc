// SPDX-License-Identifier: MIT
// The update window against one ryvorn-sim standing for three controllers on UDP: a run
// over a list with one controller unchecked and one failing, an unattended run that closes
// the window, and a search that offers only the controllers the package is for.
#include "firmware/ui/update_form.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

#include "device/ui/ox_search_list.h"
#include "firmware/ui/update_devices_model.h"
#include "link/com_udp.h"
#include "link/ox_udp.h"
#include "tests/firmware/package_fixtures.h"
#include "tests/program/file_fixtures.h"
#include "tests/support/sim_process.h"
#include "tests/support/ui/qt_test_main.h"

namespace ryvorn {

namespace {

using namespace std::chrono_literals;
using testing::SimProcess;
constexpr int Deadline = 20000;  // ms

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 11 + i / 256) & 0xFF);
    return bytes;
}

// One ryvorn-sim for 127.0.0.2, .3 and .4, and a UDP link to the first.
struct Rig {
    Rig() : Sim({"--udp", "127.0.0.3:0", "--udp", "127.0.0.4:0"}, false), Folder("update-form") {
        Udp.SetLocalPort(0);
        Udp.SetRemoteHost(Sim.UdpHost());
        Udp.SetRemotePort(static_cast<uint16_t>(std::stoi(Sim.UdpPort())));
        Protocol.SetTimeout(300);
    }
    TUpdateFormSetup Setup(std::vector<std::string> parameters = {}) {
        TUpdateFormSetup s;
        s.Protocol = &Protocol;
        s.Address = "127.0.0.2";
        s.Parameters = std::move(parameters);
        s.Settings.FlashOffset = 0x4000;
        s.SaveSettings = [this](const TUpdateWindowSettings& kept) { Saved = kept; };
        // The controller resets between its two boot loader requests; a short pause does here.
        s.Timings.BootRetryPause = 100ms;
        s.Timings.AfterImage = 10ms;
        s.TempFolder = Folder.Path().string();
        return s;
    }
    QStringList States(TUpdateForm& form) {
        QStringList out;
        for (int r = 0; r < form.DevicesModel()->rowCount(); ++r)
            out << form.DevicesModel()->index(r, TUpdateDevicesModel::colStatus).data().toString();
        return out;
    }

    SimProcess Sim;
    testing::TempFolder Folder;
    TComUdp Udp;
    TOxUdp Protocol{&Udp};
    TUpdateWindowSettings Saved;
};

}  // namespace

class UpdateFormTest : public QObject {
    Q_OBJECT

    // Answers the window's next question with a button, keeping its text.
    void AnswerQuestion(QMessageBox::StandardButton answer, QString& text) {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll, answer, &text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QStringLiteral("UpdateQuestion") || !box->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            text = box->text();
            box->button(answer)->click();
        });
        poll->start(10);
    }

  private slots:
    void RowsEndUpdatedIdleAndErrorWithTheRunInTheOutput() {
        Rig rig;
        QVERIFY(rig.Sim.Ready());
        QVERIFY(rig.Sim.Command("boot @127.0.0.4 noflash 1"));
        // Large enough to be written over several of the window's progress ticks.
        constexpr qulonglong ImageSize = 48000;
        testing::WriteBytes(rig.Folder.Path() / "fw.img", Pattern(ImageSize));
        TUpdateForm form(rig.Setup({"FILE=" + rig.Folder.Prefix() + "fw.img", "-C"}));
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Varnel Software Update"));
        form.Core().SetSearchResult(
            {"127.0.0.2 I:0617 V:0205 Swad", "127.0.0.3 I:0617 V:0205 Swad", "127.0.0.4 I:0617 V:0205 Swad"});
        form.DevicesModel()->Reload();
        QVERIFY(form.DevicesModel()->setData(form.DevicesModel()->index(1, 0), Qt::Unchecked,
                                             Qt::CheckStateRole));
        QCOMPARE(form.DevicesModel()->index(0, 0).data().toString(), QStringLiteral("127.0.0.2 - KEST3600"));
        // The bar's range is only shown while a row updates, so the largest one the first row
        // ever showed is kept as the rows change.
        qulonglong firstRowMax = 0;
        connect(form.DevicesModel(), &QAbstractItemModel::dataChanged, &form, [&] {
            firstRowMax = std::max(
                firstRowMax,
                form.DevicesModel()->index(0, 3).data(TUpdateDevicesModel::ProgressMaxRole).toULongLong());
        });
        QAction* update = form.Action(QStringLiteral("&Firmware update"));
        QTRY_VERIFY_WITH_TIMEOUT(update->isEnabled(), Deadline);
        // Started by hand, the run asks first, naming the file, the images and the
        // controllers; cancelled, it writes nothing.
        QString question;
        AnswerQuestion(QMessageBox::Cancel, question);
        update->trigger();
        QVERIFY2(question.contains(QStringLiteral("File: fw.img")), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("Size: 48000 bytes")), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("1: fw.img at $00004000, ARM7, checksum off")),
                 qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("Controllers:\n  127.0.0.2\n  127.0.0.4")),
                 qPrintable(question));
        QVERIFY(!form.Core().Running());
        QCOMPARE(rig.Sim.Query("boot @127.0.0.2 log"), std::optional<std::string>("boot log"));
        AnswerQuestion(QMessageBox::Ok, question);
        update->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Action(QStringLiteral("&Open..."))->isEnabled(), Deadline);
        QTRY_COMPARE_WITH_TIMEOUT(rig.States(form), (QStringList{"Updated", "Idle", "Error while updating"}),
                                  Deadline);
        QTRY_VERIFY_WITH_TIMEOUT(form.Action(QStringLiteral("&Open..."))->isEnabled(), Deadline);
        // The first controller's bar ran up to the image's size.
        QCOMPARE(firstRowMax, ImageSize);
        form.FlushOutput();
        const QString output = form.OutputPane()->toPlainText();
        QVERIFY2(output.contains(QStringLiteral(" Offset   : $00004000")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Device 127.0.0.4, status: No Flash support")),
                 qPrintable(output));
        QVERIFY(output.contains(QStringLiteral("Update task finished at : ")));
        QCOMPARE(rig.Sim.Query("boot @127.0.0.3 get"),
                 std::optional<std::string>("boot mode=application erases=0 writes=0 unerased=0 starts=0"));
        QVERIFY(form.close());
    }

    void UnattendedRunClosesTheWindowAndKeepsItsSettings() {
        Rig rig;
        QVERIFY(rig.Sim.Ready());
        testing::WriteBytes(rig.Folder.Path() / "res.bin", Pattern(500));
        {
            TUpdateForm form(rig.Setup({"FILE=" + rig.Folder.Prefix() + "res.bin", "ADDR=127.0.0.3",
                                        "OFF=16384", "PROC=1", "+U", "-C", "+E"}));
            QSignalSpy finished(&form, &QDialog::finished);
            form.show();
            QVERIFY(finished.wait(Deadline));
            QCOMPARE(rig.States(form), QStringList{"Updated"});
        }
        QCOMPARE(rig.Saved.Devices, std::vector<std::string>{"127.0.0.3"});
        QCOMPARE(rig.Saved.FlashOffset, 0x4000u);
        QVERIFY(!rig.Saved.ChecksumActive);
        const auto dump = rig.Sim.Query("boot @127.0.0.3 get");
        QVERIFY(dump && dump->find("starts=1") != std::string::npos);
    }

    void SearchOffersOnlyThePackagesControllers() {
        Rig rig;
        QVERIFY(rig.Sim.Ready());
        QVERIFY(rig.Sim.Command("identity @127.0.0.3 id=0610"));
        testing::WriteBytes(
            rig.Folder.Path() / "p.QIP",
            testing::PackageEntry("pkg.QII",
                                  "[GENERAL]\nVersion=1\nNr of images=1\nHardware Filter=0617\n"
                                  "[FILE_1]\nImage file=a.bin\nProcessor=ARM7\n") +
                testing::PackageEntry("a.bin", Pattern(100)));
        TUpdateForm form(rig.Setup({"FILE=" + rig.Folder.Prefix() + "p.QIP"}));
        form.show();
        form.Action(QStringLiteral("&Search for devices"))->trigger();
        TOxSearchList* search = form.SearchDialog();
        QVERIFY(search);
        // On UDP the dialog keeps broadcasting until it is closed; every controller that
        // answered is shown to the filter, the one of another id code is not listed.
        QSignalSpy shown(search, &TOxSearchList::ResultShown);
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 3 && search->SourceList()->count() >= 2, Deadline);
        QStringList rows;
        for (int i = 0; i < search->SourceList()->count(); ++i) rows << search->SourceList()->item(i)->text();
        QCOMPARE(rows, (QStringList{"127.0.0.2 I:0617 V:0205 Swad", "127.0.0.4 I:0617 V:0205 Swad"}));
        search->MoveAllButton()->click();
        search->OkButton()->click();
        QCOMPARE(form.DevicesModel()->rowCount(), 2);
        QCOMPARE(form.DevicesModel()->index(1, 0).data().toString(), QStringLiteral("127.0.0.4 - KEST3600"));
    }
};

RYVORN_QT_TEST(UpdateFormTest);

}  // namespace ryvorn

#include "update_form_test.moc"
