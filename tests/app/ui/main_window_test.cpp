// SPDX-License-Identifier: MIT
// The main window against the simulated controller over UDP loopback, offscreen.
#include "app/ui/main_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <set>

#include "app/directories.h"
#include "app/main_shell.h"
#include "app/ui/device_status_panel.h"
#include "app/ui/program_transfer_actions.h"
#include "app/ui/single_instance.h"
#include "device/catalogue/module_catalogue.h"
#include "device/sbc_data_view.h"
#include "link/ui/comport_setup.h"
#include "program/program_document.h"
#include "program/project_transfer.h"
#include "program/ui/program_com_dialog.h"
#include "tests/support/sim_process.h"
#include "tests/support/ui/main_window_rig.h"
#include "tests/support/ui/qt_test_main.h"

namespace ryvorn {

namespace {

using testing::SimProcess;

// A blank page for every tag, so that the window's tabs show what the logic decides.
class TBlankPage : public QWidget, public TSbcDataView {};

constexpr int AllTags[] = {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 14, 15};

// One window on one simulated controller, with a blank page for every tag.
struct TWindowRig : TMainWindowRig {
    explicit TWindowRig(SimProcess& sim) : TMainWindowRig(sim) {
        for (int tag : AllTags) {
            auto* page = new TBlankPage;  // the page control owns it
            Window->AddPage(tag, QStringLiteral("Page %1").arg(tag), page, page);
        }
        Start();
    }

    std::set<int> VisibleTags() const {
        std::set<int> tags;
        QTabWidget* pages = Window->Pages();
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->isTabVisible(i)) tags.insert(pages->widget(i)->property("pageTag").toInt());
        }
        return tags;
    }
    QString Memo() const { return Window->Memo()->toPlainText(); }
    TMainWindowHost::TPanelState StatusPanelState() const { return Window->StatusPanel()->State(); }
};

constexpr int Deadline = TMainWindowRig::Deadline;

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void StartUpIdentifiesTheControllerAndShowsTheTabsOfItsModules() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TWindowRig rig(sim);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Window->windowTitle().contains(QStringLiteral("Kest 3600")), Deadline);
        QVERIFY(rig.Window->windowTitle().contains(QStringLiteral(", Project: ")));
        QVERIFY(!rig.Window->windowIcon().isNull());  // the desktop's task bar shows it
        QCOMPARE(rig.Window->StatusLabel(1)->text(), QStringLiteral("UDP open"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.StatusPanelState(), TMainWindowHost::TPanelState::Active, Deadline);
        QVERIFY(rig.Window->StatusPanel()->text().startsWith(QStringLiteral("ACTIVE Ethernet")));
        // The simulated controller offers a front panel, tasks, labels, results, the
        // printer, the clock, I/O, indicators, the scope (tag 14) and the configuration tree
        // (tag 15); the indicator scope (tag 7) stays hidden.
        const std::set<int> expected{0, 1, 2, 3, 4, 8, 9, 10, 11, 12, 14, 15};
        QTRY_COMPARE_WITH_TIMEOUT(rig.VisibleTags(), expected, Deadline);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Window->StatusLabel(3)->text().startsWith(QStringLiteral("Alive: ")),
                                 Deadline);
    }

    void OffLineAndOnLineToggleTheActionAndTheStatusPanel() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TWindowRig rig(sim);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Window->windowTitle().contains(QStringLiteral("Kest 3600")), Deadline);
        QAction* offline = rig.Window->Action(QStringLiteral("Off Line"));
        QCOMPARE(offline->text(), QStringLiteral("On-Line "));
        // The Connection menu's entry reads as a statement: "On-Line", checked while on-line.
        QAction* menu = rig.Window->OnlineMenuAction();
        QCOMPARE(menu->text(), QStringLiteral("On-Line"));
        QTRY_VERIFY_WITH_TIMEOUT(menu->isChecked(), Deadline);
        menu->trigger();
        QCOMPARE(offline->text(), QStringLiteral("Off-Line "));
        QVERIFY(offline->isChecked());
        QVERIFY(!menu->isChecked());
        QCOMPARE(rig.StatusPanelState(), TMainWindowHost::TPanelState::Offline);
        QVERIFY(rig.Window->StatusPanel()->text().startsWith(QStringLiteral("OFF-LINE")));
        QVERIFY(!rig.Window->Action(QStringLiteral("Communication"))->isEnabled());
        offline->trigger();
        QCOMPARE(offline->text(), QStringLiteral("On-Line "));
        QTRY_COMPARE_WITH_TIMEOUT(rig.StatusPanelState(), TMainWindowHost::TPanelState::Active, Deadline);
        QVERIFY(rig.Window->Action(QStringLiteral("Communication"))->isEnabled());
    }

    void ASilencedControllerShowsErrorAndFailureLines() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TWindowRig rig(sim);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Window->windowTitle().contains(QStringLiteral("Kest 3600")), Deadline);
        QVERIFY(sim.Command("fault silence *"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.StatusPanelState(), TMainWindowHost::TPanelState::Error, Deadline);
        QVERIFY(rig.Window->StatusPanel()->text().startsWith(QStringLiteral("ERROR")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.Memo().contains(QStringLiteral("no reply")), Deadline);
        QVERIFY(rig.Window->Memo()->blockCount() <= 100);
    }

    void ChangingTheUdpPortInTheDialogRebuildsTheLinkAndReconnects() {
        SimProcess first;
        SimProcess second({"--identity", "id=0610"});
        QVERIFY(first.Ready() && second.Ready());
        TWindowRig rig(first);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Window->windowTitle().contains(QStringLiteral("Kest 3600")), Deadline);

        rig.Window->Action(QStringLiteral("Communication"))->trigger();
        TComportSetup* dialog = rig.Window->CommunicationDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->ActivePage(), 1);
        dialog->SetIpAddress(second.UdpHost());
        dialog->SetRemotePort(std::stoi(second.UdpPort()));
        dialog->accept();

        // The second controller (another identity) is the one identified now.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.Window->windowTitle().contains(QStringLiteral("Kest 3600")) &&
                                     rig.Window->windowTitle().contains(QStringLiteral(", Project: ")),
                                 Deadline);
        QCOMPARE(rig.Config.Protocol().UdpSettings().RemotePort(), std::stoi(second.UdpPort()));
        QCOMPARE(rig.Window->StatusLabel(1)->text(), QStringLiteral("UDP open"));
    }

    // The first start stays off-line, says why, and asks for the link; accepted, it goes
    // on-line with it.
    void TheFirstStartAsksForTheLinkInsteadOfOpeningAGuess() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TMainWindowRig rig(sim);
        rig.Config.Application().SetCommunicationOffline(true);
        rig.Start();
        QCOMPARE(rig.Window->StatusPanel()->State(), TMainWindowHost::TPanelState::Offline);
        rig.Window->AskForTheLinkFirst();
        TComportSetup* setup = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((setup = rig.Window->findChild<TComportSetup*>()) && setup->isVisible(),
                                 Deadline);
        QVERIFY(rig.Window->Memo()->toPlainText().contains(QStringLiteral("No settings yet")));
        QCOMPARE(setup->ActivePage(), int(TLinkSetupModel::UdpPage));
        setup->done(TComportSetup::mrOk);
        QTRY_COMPARE_WITH_TIMEOUT(rig.Window->StatusPanel()->State(), TMainWindowHost::TPanelState::Active,
                                  Deadline);
    }

    // A laptop's 1366 x 768 screen holds the whole window, its status bar included; a page
    // taller than the room scrolls.
    void TheWindowFitsALaptopScreen() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TWindowRig rig(sim);
        auto* tall = new QWidget;
        tall->setObjectName(QStringLiteral("tallPage"));
        tall->setMinimumHeight(1200);
        rig.Window->AddPage(5, QStringLiteral("Tall"), tall, nullptr);
        QVERIFY(rig.Window->minimumSizeHint().height() <= 768 - TfrmMainExt::FrameAllowance);
        rig.Window->resize(1366, 768 - TfrmMainExt::FrameAllowance);
        QTest::qWait(50);
        QStatusBar* status = rig.Window->statusBar();
        QVERIFY(status->isVisible());
        QVERIFY2(status->geometry().bottom() < rig.Window->height(),
                 qPrintable(QStringLiteral("status bar ends at %1 of %2")
                                .arg(status->geometry().bottom())
                                .arg(rig.Window->height())));
        const int tab = rig.Window->PageIndex(tall);
        QVERIFY(tab >= 0);
        QVERIFY(qobject_cast<QScrollArea*>(rig.Window->Pages()->widget(tab)));
    }

    // --help and --version answer on a machine without a display, before any window.
    void HelpAndVersionNeedNoDisplay() {
        for (const QString& option : {QStringLiteral("--version"), QStringLiteral("--help")}) {
            QProcess program;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                environment.remove(QString::fromLatin1(name));
            program.setProcessEnvironment(environment);
            program.start(QStringLiteral(RYVORN_PROGRAM), {option});
            QVERIFY(program.waitForFinished(Deadline));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
            const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
            QVERIFY2(out.contains(QStringLiteral("ryvorn")) || out.contains(QStringLiteral("Ry Vorn")),
                     qPrintable(out));
        }
    }

    // "ryvorn --simulate" on a fresh home finds the example program in its project, so the
    // first "Write" has a program to write.
    void TheSimulatedControllersProjectHoldsTheExampleProgram() {
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(RYVORN_PROGRAM),
                      {QStringLiteral("--simulate"), QStringLiteral("--quit-when-identified")});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        // "Program Data", or "Program Data_PORT" when the simulated controller had to take
        // another port than the default (another program on this machine holds it).
        const QDir project(home.path() + QStringLiteral("/data/zimra/ryvorn/2.0/simulate"));
        const QStringList data = project.entryList({QStringLiteral("Program Data*")}, QDir::Dirs);
        QCOMPARE(data.size(), 1);
        QCOMPARE(QDir(project.filePath(data.front()))
                     .entryList({QStringLiteral("TR-*-1.PRG")}, QDir::Files)
                     .size(),
                 4);
    }

    void ASecondInstanceHandsOverAndExits() {
        QTemporaryDir home;
        const std::string configDirectory = TDirectories(home.path().toStdString()).ConfigDirectory();
        TSingleInstance first(
            TSingleInstance::KeyFor(QStringLiteral("ryvorn"), QString::fromStdString(configDirectory)));
        QVERIFY(first.Acquire());
        int activations = 0;
        first.OnActivate = [&] { ++activations; };

        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Through a symbolic link to the same directory: still the same settings, so the
        // same window.
        const QString link = home.path() + QStringLiteral("-link");
        QVERIFY(QFile::link(home.path(), link));
        const auto removeLink = qScopeGuard([&] { QFile::remove(link); });
        environment.insert(QStringLiteral("RYVORN_HOME"), link);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(RYVORN_PROGRAM), {});
        QVERIFY(second.waitForStarted(Deadline));
        QTRY_COMPARE_WITH_TIMEOUT(activations, 1, Deadline);
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, Deadline);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }

    // One program's road in the window: written to the controller, verified, changed there,
    // found different by the verify, read back into the project.
    void TheProjectsProgramTravelsToTheControllerAndBack() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TWindowRig rig(sim);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Window->windowTitle().contains(QStringLiteral("Kest 3600")), Deadline);
        const std::string folder = rig.Window->Shell().ProjectDataDirectory();
        TZimraProgram program;
        program.SetTaskCount(kProgramTaskFiles);
        for (int i = 0; i < 3; ++i) {
            TProgramStep step;
            step.ModuleId = 3;  // TIMER
            step.Line = static_cast<int16_t>(i);
            step.ParamCount = FindModuleDefinition(3)->ParamCount;
            step.Params[0] = 100 * (i + 1);
            step.Comment = "wait " + std::to_string(i);
            program.Task(0).SetStepCount(i + 1);
            program.Task(0).SetStep(i, step);
        }
        program.SaveToDir(folder);

        // A transfer that ends in an error keeps its dialog open: the test closes it, and
        // the failure shows in the memo.
        QTimer closeFailed;
        QString failedMessage;
        bool retryOffered = false;
        connect(&closeFailed, &QTimer::timeout, [&] {
            for (auto* dialog : QApplication::topLevelWidgets()) {
                auto* transfer = qobject_cast<TProgramComDialog*>(dialog);
                if (!transfer || !transfer->isVisible() || !transfer->CloseButton()->isEnabled()) continue;
                failedMessage = transfer->MessageLabel()->text();
                retryOffered = transfer->RetryButton()->isEnabled();
                transfer->CloseButton()->click();
            }
        });
        closeFailed.start(200);

        TProgramTransferActions& actions = *rig.Window->ProgramTransfer();
        // A busy controller fails the write: the dialog offers Close and Retry, the memo
        // says so, and nothing counts as written.
        QVERIFY(sim.Command("transfer busy 3"));
        actions.WriteProgram();
        QCOMPARE(failedMessage, QStringLiteral("Error writing program to device"));
        QVERIFY(retryOffered);
        QVERIFY2(rig.Memo().contains(
                     QStringLiteral("Write program to device failed: Error writing program to device")),
                 qPrintable(rig.Memo()));
        QVERIFY(sim.Command("transfer clear"));

        actions.WriteProgram();
        QVERIFY2(rig.Memo().contains(QStringLiteral("Program written to the device (3 steps)")),
                 qPrintable(rig.Memo()));
        actions.VerifyProgram();
        QVERIFY2(rig.Memo().endsWith(QStringLiteral("Program Verify Ok")), qPrintable(rig.Memo()));

        QVERIFY(sim.Command("program set 0 1 0 -777"));
        rig.Messages.clear();
        actions.VerifyProgram();
        QCOMPARE(rig.Messages.size(), size_t(1));
        QVERIFY2(QString::fromStdString(rig.Messages[0])
                     .startsWith(QStringLiteral("Program Verify Failed\nat task 1, step 2")),
                 rig.Messages[0].c_str());

        // Read back: the question to replace the stored program is answered Yes.
        actions.ReadProgram();
        QVERIFY2(rig.Memo().contains(QStringLiteral("Program read from the device (3 steps)")),
                 qPrintable(rig.Memo()));
        TZimraProgram stored;
        LoadStoredProgram(folder, stored, true);
        QCOMPARE(stored.Task(0).GetStep(1).Params[0], -777);
        QCOMPARE(stored.Task(0).GetStep(1).Comment, std::string("wait 1"));  // kept by position
    }

    // A logout or a service stop ends the window through its close: the settings are saved.
    void ATerminatedWindowClosesAndSavesItsSettings() {
        QTemporaryDir home;
        const std::string configFile = TDirectories(home.path().toStdString()).ConfigFile();
        QProcess window;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("RYVORN_HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        window.setProcessEnvironment(environment);
        window.start(QStringLiteral(RYVORN_PROGRAM), {});
        QVERIFY(window.waitForStarted(Deadline));
        // Running once it answers on its single-window socket.
        const std::string configDirectory = TDirectories(home.path().toStdString()).ConfigDirectory();
        TSingleInstance probe(
            TSingleInstance::KeyFor(QStringLiteral("ryvorn"), QString::fromStdString(configDirectory)));
        QTRY_VERIFY_WITH_TIMEOUT(probe.ActivateFirst(500), Deadline);
        QVERIFY(!QFile::exists(QString::fromStdString(configFile)));
        window.terminate();  // SIGTERM
        QVERIFY(window.waitForFinished(Deadline));
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 0);
        QVERIFY(QFile::exists(QString::fromStdString(configFile)));
    }
};

RYVORN_QT_TEST(MainWindowTest);

}  // namespace ryvorn

#include "main_window_test.moc"
