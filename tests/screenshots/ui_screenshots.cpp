// SPDX-License-Identifier: MIT
// Pictures of the windows for the documentation: `ui_screenshots NAME FILE.png` builds
// the window NAME in a fixed state on fixed ports, shows it and saves what it shows.
// scripts/screenshot runs it on an X server of its own.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/directories.h"
#include "app/main_config.h"
#include "app/main_shell.h"
#include "app/ui/main_window.h"
#include "app/ui/monitoring_pages.h"
#include "app/ui/simulated_controller.h"
#include "config/config_import.h"
#include "config/ui/config_page.h"
#include "config/ui/import_config_dialog.h"
#include "device/catalogue/module_catalogue.h"
#include "device/ui/ox_search_list.h"
#include "device/ui/qt_main_thread_invoker.h"
#include "firmware/ui/update_devices_model.h"
#include "firmware/ui/update_form.h"
#include "link/ui/comport_setup.h"
#include "program/program_com_controller.h"
#include "program/program_document.h"
#include "program/ui/program_com_dialog.h"
#include "sim/sim_config.h"
#include "sim/sim_controller.h"
#include "sim/sim_flash_loader.h"
#include "tests/device/scripted_protocol.h"
#include "tests/link/fake_port_source.h"
#include "tests/support/sim_process.h"
#include "tests/support/ui/qt_test_setup.h"
#include "views/scope_controller.h"
#include "views/ui/control_page.h"
#include "views/ui/io_page.h"
#include "views/ui/scope_page.h"
#include "views/ui/value_pages.h"

namespace ryvorn {

namespace {

// The link settings as the main window presets them.
std::unique_ptr<TComportSetup> LinkSettings(int page, int remotePort) {
    auto dialog = std::make_unique<TComportSetup>(std::make_shared<FakePortSource>(DeskPorts()),
                                                  SerialPortMap::FromText(""));
    dialog->SetSerialPort(101);
    dialog->SetBaudrate(57600);
    dialog->SetDeviceAddress(1);
    dialog->SetIpAddress("127.0.0.2");
    dialog->SetRemotePort(remotePort);
    dialog->SetLocalPort(0);
    dialog->SetActivePage(page);
    dialog->SetDefaultLocalPort(0);
    dialog->SetDefaultRemotePort(6768);
    return dialog;
}

// A bus of four controllers, one of them without the software address.
std::optional<testing::Bytes> DeskBus(int32_t node, const testing::Bytes& request) {
    if (node != 1 && node != 2 && node != 7 && node != 12) return std::nullopt;
    if (request == testing::Bytes{0x5D}) return testing::Bytes{0x5D, 0x06, 0x17};
    if (request == testing::Bytes{0x5A})
        return testing::Bytes{0x5A, 0x02, static_cast<uint8_t>(node == 7 ? 0x05 : 0x11)};
    if (request == testing::Bytes{0x60, 0x00})
        return testing::Bytes{static_cast<uint8_t>(node == 12 ? 'N' : 'U')};
    return std::nullopt;
}

// The search dialog after a serial search, one controller chosen.
std::unique_ptr<QWidget> SearchList() {
    static testing::ScriptedProtocol bus(DeskBus);
    auto dialog = std::make_unique<TOxSearchList>();
    dialog->SetProtocol(&bus);
    QSignalSpy done(dialog.get(), &TOxSearchList::SearchDone);
    dialog->Search();
    if (!done.wait(30000)) std::fprintf(stderr, "ui_screenshots: the search never ended\n");
    dialog->SourceList()->item(1)->setSelected(true);
    dialog->MoveButton()->click();
    return dialog;
}

// The main window connected to a simulated controller, once it has identified the
// controller, run the discovery and shown the System line.

// What a picture keeps alive beside its window, let go before the application ends (in
// reverse order of registration).
std::vector<std::function<void()>>& Cleanups() {
    static std::vector<std::function<void()>> cleanups;
    return cleanups;
}

std::unique_ptr<QWidget> MainWindow();

// The program transfer dialog halfway through writing a program to the
// simulated controller, over the main window that is connected to it.
std::unique_ptr<QWidget> ProgramTransfer() {
    static std::unique_ptr<QWidget> window = MainWindow();
    auto& main = static_cast<TfrmMainExt&>(*window);
    Cleanups().push_back([] { window.reset(); });
    static TZimraProgram program;
    program.SetTaskCount(kProgramTaskFiles);
    // Two tasks the simulated controller has, long enough to catch the transfer halfway.
    for (int t = 0; t < 2; ++t) {
        program.Task(t).SetStepCount(300);
        for (int i = 0; i < 300; ++i) {
            TProgramStep step;
            step.ModuleId = 3;  // TIMER
            step.Line = static_cast<int16_t>(i);
            step.ParamCount = FindModuleDefinition(3)->ParamCount;
            step.Params[0] = 10 * i;
            program.Task(t).SetStep(i, step);
        }
    }
    static auto controller =
        std::make_unique<TProgramComController>(main.Shell().Worker(), main.Shell().LiveDevice());
    Cleanups().push_back([] { controller.reset(); });
    auto dialog =
        std::make_unique<TProgramComDialog>(*controller, QStringLiteral("Write program to device"), nullptr);
    dialog->show();
    controller->WriteProgram(program, TProgramComController::UseFlash);
    if (!QTest::qWaitFor([&] { return controller->TaskIndex() >= 1 && controller->Progress() >= 30; }, 30000))
        std::fprintf(stderr, "ui_screenshots: the transfer never got going\n");
    dialog->Refresh();
    return dialog;
}

// The main window with its monitoring pages on the simulated controller at host:port,
// showing the page of an action once `ready` holds.
std::unique_ptr<QWidget> MonitoringWindowOn(const QString& host, int port, const char* action,
                                            const std::function<void(TMonitoringPages&)>& prepare,
                                            const std::function<bool(TMonitoringPages&)>& ready) {
    static QTemporaryDir home;
    static TMainConfig config;
    static TDirectories directories(home.path().toStdString());
    static TQtMainThreadInvoker invoker;
    config.Protocol().SetCommunicationLayer(TProtocolSettings::Udp);
    config.Devices().SetIpAddress(host.toStdString());
    config.Protocol().UdpSettings().SetRemotePort(port);
    directories.CreateStandardDirectories(config);
    auto window = std::make_unique<TfrmMainExt>(config, directories, invoker);
    // Nobody answers questions here: the results page's upload question gets a yes.
    window->SetMessageHook([](TMainWindowHost::TDialogKind, const std::string&, unsigned buttons) {
        return (buttons & TMainWindowHost::Yes) ? TMainWindowHost::Yes : TMainWindowHost::Ok;
    });
    static TMonitoringPages pages;
    pages = AddMonitoringPages(*window);
    window->resize(1000, 640);
    window->Start("");
    window->show();
    if (!QTest::qWaitFor([&] { return window->Shell().PageAction(action); }, 30000))
        std::fprintf(stderr, "ui_screenshots: the page of %s never came\n", action);
    prepare(pages);
    if (!QTest::qWaitFor([&] { return ready(pages); }, 30000))
        std::fprintf(stderr, "ui_screenshots: the page of %s never filled\n", action);
    QTest::qWait(500);
    return window;
}

// The same on a simulated controller of its own.
std::unique_ptr<QWidget> MonitoringWindow(const char* action,
                                          const std::function<void(TMonitoringPages&)>& prepare,
                                          const std::function<bool(TMonitoringPages&)>& ready) {
    static TSimulatedController simulator;
    QString error;
    if (!simulator.Start(QString(), error)) std::fprintf(stderr, "ui_screenshots: %s\n", qPrintable(error));
    return MonitoringWindowOn(simulator.Host(), simulator.Port(), action, prepare, ready);
}

// The scope page after a run of a sine in extended register 1 (2 Hz, sampled every 5 ms),
// stopped and fitted, with the grid and the cursor on; with spectrum, the run's spectrum
// under the traces.
std::unique_ptr<QWidget> ScopePage(bool spectrum) {
    static std::unique_ptr<testing::SimProcess> sim;
    sim = std::make_unique<testing::SimProcess>(std::vector<std::string>{}, false);
    Cleanups().push_back([] { sim.reset(); });
    if (!sim->Ready() || !sim->Command("scope sine 1 8000 100"))
        std::fprintf(stderr, "ui_screenshots: the simulator did not start\n");
    enum { SetUp, Running, Stopped } state = SetUp;
    auto window = MonitoringWindowOn(
        QString::fromStdString(sim->UdpHost()), std::stoi(sim->UdpPort()), "Scope", [](TMonitoringPages&) {},
        [&state, spectrum](TMonitoringPages& pages) {
            TfraSbcScope& page = *pages.Scope;
            TScopeController* scope = page.Controller();
            if (!scope) return false;
            switch (state) {
                case SetUp:
                    // Once the controller's set-up is in (a second read may follow a
                    // rediscovery of the controller: the start waits for it).
                    if (page.KindBox(9)->currentIndex() != int(TScopeKind::None) || scope->SetupPending())
                        return false;
                    page.KindBox(0)->setCurrentIndex(int(TScopeKind::ExtRegister));
                    page.IndexBox(0)->setValue(1);
                    page.IntervalBox()->setValue(5);
                    page.GridBox()->setChecked(true);
                    page.StartButton()->click();
                    state = Running;
                    return false;
                case Running:
                    if (!scope->Running() && !scope->ChainPending()) {
                        state = SetUp;  // the start was not taken: once more
                        return false;
                    }
                    if (!scope->Running() || scope->Channels.Items.empty() ||
                        scope->Channels.Items[0].Buffer.Count() < 800)
                        return false;
                    page.StartButton()->click();
                    state = Stopped;
                    return false;
                case Stopped:
                    if (scope->Running() || scope->ChainPending()) return false;
                    page.CursorButton()->click();
                    if (spectrum) page.SpectrumButton()->click();
                    return true;
            }
            return false;
        });
    window->resize(1100, spectrum ? 760 : 640);
    QTest::qWait(300);
    return window;
}

// The window as `ryvorn --simulate` shows it: the controller's clock beside the PC's.
std::unique_ptr<QWidget> MainWindow() {
    return MonitoringWindow(
        "Clock", [](TMonitoringPages&) {}, [](TMonitoringPages&) { return true; });
}

std::unique_ptr<QWidget> IoPage() {
    return MonitoringWindow(
        "I/0",
        [](TMonitoringPages& pages) {
            TfraIo& io = *pages.Io;
            io.ExpandedButton()->click();
            for (auto [number, name] : {std::pair{1, "Door closed"},
                                        {3, "Level high"},
                                        {17, "Pump"},
                                        {18, "Valve A"},
                                        {33, "Mix request"},
                                        {37, "Batch active"}})
                io.Names().SetName(number, name);
            io.SetMode(TfraIo::Collapsed);
            io.SetMode(TfraIo::Expanded);
        },
        [](TMonitoringPages& pages) {
            QTableWidget* markers = pages.Io->Grid(TIoKind::Markers);
            return markers->rowCount() > 4 && markers->item(4, 1) &&
                   markers->item(4, 1)->data(TfraIo::StateRole).toBool();
        });
}

std::unique_ptr<QWidget> TaskPage() {
    return MonitoringWindow(
        "Control", [](TMonitoringPages&) {},
        [](TMonitoringPages& pages) {
            TfraControl& control = *pages.Control;
            if (control.Tasks().Count() < 4) return false;
            if (!control.Tasks().Row(1).Running()) {
                control.SelectRow(1);
                control.SendCommand(TTaskCommand::Start);
                return false;
            }
            if (control.Tasks().Row(1).Step() <= 2) return false;
            // Unselected, the row shows its flags' colours.
            control.List()->clearSelection();
            return true;
        });
}

enum class FirmwareShot { Info, Output, Question };

// Answers the question a run started by hand asks: "OK", or, for its own picture, the
// question kept in `picture` and "Cancel".
void AnswerUpdateQuestion(QObject* owner, bool cancel, QPixmap* picture) {
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, owner, [poll, cancel, picture] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QStringLiteral("UpdateQuestion") || !box->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        if (picture) {
            QTest::qWait(200);
            *picture = box->grab();
        }
        box->button(cancel ? QMessageBox::Cancel : QMessageBox::Ok)->click();
    });
    poll->start(20);
}

// The firmware update window over three controllers of a bus, the second unchecked: with
// output, the run to its end on the "Output" tab, the third controller failing; info, the
// Info tab while the third controller is written; question, what the run asks first.
std::unique_ptr<QWidget> FirmwareUpdate(FirmwareShot shot) {
    const bool output = shot == FirmwareShot::Output;
    static std::map<std::int32_t, std::unique_ptr<sim::SimController>> controllers;
    for (std::int32_t a : {1, 2, 3}) controllers[a] = std::make_unique<sim::SimController>();
    controllers[3]->FlashLoader().NoFlash = output;
    static testing::ScriptedProtocol bus(
        [](std::int32_t address, const testing::Bytes& r) -> std::optional<testing::Bytes> {
            const auto found = controllers.find(address);
            if (found == controllers.end()) return std::nullopt;
            return found->second->Handle(r);
        });
    static QTemporaryDir folder;
    const std::string image = folder.path().toStdString() + "/kest3600-0205.img";
    {
        std::FILE* f = std::fopen(image.c_str(), "wb");
        const std::string bytes(48 * 1024, '\x5A');
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    TUpdateFormSetup setup;
    setup.Protocol = &bus;
    setup.Address = "1";
    setup.Parameters = {"FILE=" + image, "-C"};
    setup.Settings.FlashOffset = 0x4000;
    setup.Timings.BootRetryPause = std::chrono::milliseconds(50);
    setup.Timings.BlockPause = std::chrono::milliseconds(15);
    setup.Timings.AfterImage = std::chrono::milliseconds(10);
    setup.TempFolder = folder.path().toStdString();
    auto form = std::make_unique<TUpdateForm>(setup);
    form->Core().SetSearchResult({"  1 I:0617 V:0204 Swad", "  2 I:0618 V:0101", "  3 I:0610 V:0307 Swad"});
    form->DevicesModel()->Reload();
    form->DevicesModel()->setData(form->DevicesModel()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    form->resize(820, 360);
    form->show();
    (void)QTest::qWaitFor([&] { return form->Action(QStringLiteral("&Firmware update"))->isEnabled(); },
                          10000);
    static QPixmap question;
    AnswerUpdateQuestion(form.get(), shot == FirmwareShot::Question, &question);
    form->Action(QStringLiteral("&Firmware update"))->trigger();
    if (shot == FirmwareShot::Question) {
        auto label = std::make_unique<QLabel>();
        label->setWindowTitle(form->windowTitle());
        label->setPixmap(question);
        label->resize(question.size());
        form.reset();
        return label;
    }
    if (output) {
        (void)QTest::qWaitFor([&] { return !form->Core().Running(); }, 60000);
        QTest::qWait(300);
        form->Tabs()->setCurrentIndex(1);
        form->FlushOutput();
    } else {
        // Halfway through the third row's image.
        (void)QTest::qWaitFor(
            [&] {
                const TUpdateDevice& d = form->Core().Devices().At(2);
                return d.ShowsProgress && d.ProgressMax > 0 && d.Progress * 100 / d.ProgressMax >= 40;
            },
            60000);
    }
    Cleanups().push_back([] { controllers.clear(); });
    return form;
}

std::unique_ptr<QWidget> IndicatorPage() {
    return MonitoringWindow(
        "Indi&cator && Registers", [](TMonitoringPages&) {},
        [](TMonitoringPages& pages) {
            QTableWidget* indicators = pages.Indicators->Grid();
            QTableWidget* registers = pages.ExtRegisters->Grid();
            return indicators->rowCount() > 0 && indicators->item(0, 1) &&
                   !indicators->item(0, 1)->text().isEmpty() && registers->rowCount() > 0 &&
                   registers->item(0, 1) && !registers->item(0, 1)->text().isEmpty();
        });
}

// The Config page on the simulated controller's tree: the root's editors, one of every
// kind, with a list value outside its choices.
std::unique_ptr<QWidget> ConfigPage() {
    return MonitoringWindow(
        "Manage", [](TMonitoringPages&) {},
        [](TMonitoringPages& pages) {
            TfraConfig& page = *pages.Config;
            if (!page.Exchange() || !page.Exchange()->IsSettled() ||
                page.TreeWidget()->topLevelItemCount() != 1 || page.Exchange()->Communicator().IsBusy())
                return false;
            auto* mode = dynamic_cast<TConfigNodePropertyEnum*>(page.Tree().FindProperty("Device.Mode"));
            if (mode && mode->Value() != 7) {
                // Shown as the controller would: a value the list has no choice for.
                mode->SetValue(7);
                return false;
            }
            return page.ShownNode() == &page.Tree().Root();
        });
}

// The import dialog of a CSV file that changes three values and names one property the
// controller does not have.
std::unique_ptr<QWidget> ConfigImport() {
    TConfigTree tree;
    sim::SimConfig::BuildDefaultTree(tree);
    TConfigImport import;
    import.RunText(tree,
                   "\"version\",\"1.0.0.9.0.1\"\n\"decimal seperator\",\".\"\n"
                   "\"Device.Name\",\"Line 9\",\"\"\n\"Device.Capacity\",\"1600.00 kg\",\"kg\"\n"
                   "\"Device.Mode\",\"3\",\"\"\n\"Device.Network.Port\",\"7000\",\"\"\n"
                   "\"Device.Scale.Zero\",\"0\",\"\"\n",
                   "config.csv");
    std::vector<std::string> lines;
    for (const TConfigChangeLine& line : import.Changes) lines.push_back(line.Text);
    auto dialog = std::make_unique<TImportConfigDialoog>(lines, import.ErrorLines());
    dialog->Imports()->item(2)->setCheckState(Qt::Unchecked);
    return dialog;
}

}  // namespace

QPixmap WithTitleBar(const QPixmap& window, const QString& title) {
    const int height = 26;
    QPixmap framed(window.width(), window.height() + height);
    framed.fill(QColor(0x2b, 0x4a, 0x7a));
    QPainter painter(&framed);
    painter.drawPixmap(0, height, window);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(8, 0, window.width() - 16, height), Qt::AlignVCenter | Qt::AlignLeft, title);
    return framed;
}

namespace {

const std::map<std::string, std::function<std::unique_ptr<QWidget>()>>& Windows() {
    static const std::map<std::string, std::function<std::unique_ptr<QWidget>()>> windows{
        {"link-settings", [] { return LinkSettings(0, 6768); }},
        // Ports away from the defaults, so the port panel is enabled.
        {"link-settings-ethernet", [] { return LinkSettings(1, 6770); }},
        {"search-list", SearchList},
        {"main-window", MainWindow},
        {"program-transfer", ProgramTransfer},
        {"io-page", IoPage},
        {"task-page", TaskPage},
        {"indicator-page", IndicatorPage},
        {"config-page", ConfigPage},
        {"config-import", ConfigImport},
        {"firmware-info", [] { return FirmwareUpdate(FirmwareShot::Info); }},
        {"firmware-output", [] { return FirmwareUpdate(FirmwareShot::Output); }},
        {"firmware-question", [] { return FirmwareUpdate(FirmwareShot::Question); }},
        {"scope-run", [] { return ScopePage(false); }},
        {"scope-spectrum", [] { return ScopePage(true); }},
    };
    return windows;
}

}  // namespace

}  // namespace ryvorn

int main(int argc, char** argv) {
    ryvorn::qttest::UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    ryvorn::qttest::UseFixedLook();
    const auto& windows = ryvorn::Windows();
    const auto window = argc == 3 ? windows.find(argv[1]) : windows.end();
    if (window == windows.end()) {
        std::fprintf(stderr, "usage: ui_screenshots NAME FILE.png; NAME is one of:");
        for (const auto& [name, make] : windows) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    auto widget = window->second();
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget.get())) {
        std::fprintf(stderr, "ui_screenshots: %s never showed\n", argv[1]);
        return 1;
    }
    QPixmap picture = widget->grab();
    // The X server has no window manager, so the main window's caption (which names the
    // controller) is drawn above the grab as its title bar would show it.
    const std::string name = argv[1];
    if (name == "main-window" || name == "io-page" || name == "task-page" || name == "indicator-page" ||
        name == "config-page" || name == "scope-run" || name == "scope-spectrum" ||
        name == "firmware-question")
        picture = ryvorn::WithTitleBar(picture, widget->windowTitle());
    const bool saved = picture.save(QString::fromLocal8Bit(argv[2]), "PNG");
    widget.reset();
    const auto& cleanups = ryvorn::Cleanups();
    for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) (*it)();
    if (!saved) {
        std::fprintf(stderr, "ui_screenshots: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
