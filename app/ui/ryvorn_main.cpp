// SPDX-License-Identifier: MIT
// ryvorn: the desktop application. One window per user and settings; with --simulate it
// starts a simulated controller on loopback and connects to it, with settings of its own.
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/directories.h"
#include "app/main_config.h"
#include "app/main_shell.h"
#include "app/ui/main_window.h"
#include "app/ui/monitoring_pages.h"
#include "app/ui/simulated_controller.h"
#include "app/ui/single_instance.h"
#include "app/ui/termination_signals.h"
#include "base/program_directory.h"
#include "device/ui/qt_main_thread_invoker.h"

namespace {

using namespace ryvorn;

// The simulated controller's settings and project data live apart from the real ones.
std::string SimulateDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("zimra/ryvorn/2.0/simulate"))
        .toStdString();
}

// The executable directory holds the settings and the project data, as the tool has always
// kept them; an installed program's directory (/usr/bin) is not writable, so there the
// user's own data folder takes its place. RYVORN_HOME names one explicitly.
std::string BaseDirectory(bool simulated) {
    if (simulated) return SimulateDirectory();
    const std::string executable = ExecutableDirectory();
    if (std::getenv("RYVORN_HOME") || ::access(executable.c_str(), W_OK) == 0) return executable;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("zimra/ryvorn/2.0"))
        .toStdString();
}

int Fail(const QString& text) {
    std::fprintf(stderr, "ryvorn: %s\n", qPrintable(text));
    QMessageBox::critical(nullptr, QStringLiteral("Ry Vorn II"), text);
    return 1;
}

// The simulated controller's example project: installed beside the program, or the source
// tree's own in a build tree.
std::string ExampleProjectDirectory() {
    const QString installed = QDir(QString::fromStdString(ExecutableDirectory()))
                                  .filePath(QStringLiteral("../share/ryvorn/example-project"));
    if (QDir(installed).exists()) return QDir::cleanPath(installed).toStdString();
    return RYVORN_EXAMPLE_PROJECT;
}

// A simulated controller's project without a program gets the example's, so that the first
// "Write" has a program to write; a project that holds one is never touched.
void SeedExampleProject(const std::string& projectData, std::vector<std::string>& messages) {
    const QDir target(QString::fromStdString(projectData));
    if (!target.entryList({QStringLiteral("TR-*-1.PRG")}, QDir::Files).isEmpty()) return;
    const QDir example(QString::fromStdString(ExampleProjectDirectory()));
    const QStringList files = example.entryList({QStringLiteral("TR-*-1.PRG")}, QDir::Files);
    for (const QString& file : files)
        if (!QFile::copy(example.filePath(file), target.filePath(file)))
            messages.push_back("The example program " + file.toStdString() + " could not be copied into " +
                               projectData);
    if (!files.isEmpty()) messages.push_back("The example program was put into the project " + projectData);
}

// The program's options, for the window and for the answers given without one.
struct TOptions {
    TOptions();
    QCommandLineOption Simulate;
    QCommandLineOption Identity;
    QCommandLineOption QuitWhenIdentified;
};

TOptions::TOptions()
    : Simulate(QStringLiteral("simulate"),
               QStringLiteral("Start a simulated controller on loopback and connect to it over UDP "
                              "(settings kept apart from the real ones).")),
      Identity(QStringLiteral("identity"),
               QStringLiteral("With --simulate: the simulated controller's id code in hex (e.g. "
                              "0617) or KEY=HEX settings separated by commas."),
               QStringLiteral("IDENTITY")),
      QuitWhenIdentified(
          QStringLiteral("quit-when-identified"),
          QStringLiteral(
              "Print the identified controller's caption on stderr and quit (checks of an installation).")) {}

void DefineOptions(QCommandLineParser& parser, const TOptions& options) {
    parser.setApplicationDescription(
        QStringLiteral("Ry Vorn II: engineering and service tool for weighing and "
                       "batching controllers"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.Simulate);
    parser.addOption(options.Identity);
    parser.addOption(options.QuitWhenIdentified);
    parser.addPositionalArgument(QStringLiteral("project"),
                                 QStringLiteral("The project directory (optional)."),
                                 QStringLiteral("[PROJECT]"));
}

// --help and --version are answered without a window system: on a machine without a
// display they would otherwise end in the window system's abort.
bool AsksForHelpOrVersion(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h" || a == "-?" || a == "--help-all" || a == "--version" || a == "-v")
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    const TOptions options;
    if (AsksForHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("ryvorn"));
        QCoreApplication::setApplicationVersion(QStringLiteral(RYVORN_VERSION));
        QCommandLineParser parser;
        DefineOptions(parser, options);
        parser.process(core);  // prints the answer and exits
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ryvorn"));
    QApplication::setApplicationVersion(QStringLiteral(RYVORN_VERSION));

    QCommandLineParser parser;
    DefineOptions(parser, options);
    const QCommandLineOption& simulate = options.Simulate;
    const QCommandLineOption& identity = options.Identity;
    const QCommandLineOption& quitWhenIdentified = options.QuitWhenIdentified;
    parser.process(app);

    QStringList positional = parser.positionalArguments();
    QString simulatedIdentity = parser.value(identity);
    // "ryvorn --simulate 0617": a bare hex word after --simulate is the identity.
    if (parser.isSet(simulate) && simulatedIdentity.isEmpty() && !positional.isEmpty() &&
        !QDir(positional.front()).exists()) {
        simulatedIdentity = positional.takeFirst();
    }
    const std::string projectDirectory =
        positional.isEmpty() ? std::string() : positional.front().toStdString();

    TDirectories directories(BaseDirectory(parser.isSet(simulate)));
    // The key names the settings' place as the file system resolves it (links, relative
    // paths), so one settings file never gets two windows.
    QDir().mkpath(QString::fromStdString(directories.ConfigDirectory()));
    TSingleInstance instance(TSingleInstance::KeyFor(QStringLiteral("ryvorn"),
                                                     QString::fromStdString(directories.ConfigDirectory())));
    if (!instance.Acquire()) {
        // The running window comes to the front; this start ends either way.
        instance.ActivateFirst();
        return 0;
    }

    TSimulatedController simulator;
    if (parser.isSet(simulate)) {
        QString error;
        if (!simulator.Start(simulatedIdentity, error)) return Fail(error);
    }

    // No settings yet: no port is opened on a guess ("COM0"); the window asks first.
    const bool firstStart =
        !parser.isSet(simulate) && !QFile::exists(QString::fromStdString(directories.ConfigFile()));
    std::vector<std::string> messages;
    TMainConfig config;
    config.OnMessage = [&messages](const std::string& message) { messages.push_back(message); };
    try {
        config.Load(directories.ConfigFile());
    } catch (const std::exception& e) {
        messages.push_back(e.what());
    }
    if (parser.isSet(simulate)) {
        config.Protocol().SetCommunicationLayer(TProtocolSettings::Udp);
        config.Devices().SetIpAddress(simulator.Host().toStdString());
        config.Protocol().UdpSettings().SetRemotePort(simulator.Port());
        config.Protocol().UdpSettings().SetLocalPort(0);
        config.Application().SetCommunicationOffline(false);
    }
    if (firstStart) config.Application().SetCommunicationOffline(true);
    config.Application().SetStartedWithParameters(argc > 1);
    // Before the directories are created, which lie in the project directory; the window
    // reports the choice.
    if (!projectDirectory.empty()) directories.SetProjectDirectory(projectDirectory);
    for (const std::string& problem : directories.CreateStandardDirectories(config))
        messages.push_back(problem);
    if (parser.isSet(simulate) && projectDirectory.empty())
        SeedExampleProject(directories.ProjectDataDirectory(config), messages);

    TQtMainThreadInvoker invoker;
    TfrmMainExt window(config, directories, invoker);
    instance.OnActivate = [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    };
    window.AddStartupMessages(messages);
    AddMonitoringPages(window);
    // The simulated controller is on UDP: an adapter plugged in must not switch the layer.
    if (parser.isSet(simulate)) window.Shell().SetUsbLookup([] { return std::vector<int>{}; });
    window.Start(projectDirectory);
    if (!parser.isSet(simulate)) window.WatchUsbAdapters();
    if (parser.isSet(quitWhenIdentified)) {
        // The caption changes from the design-time one once the controller is identified.
        const QString designCaption = window.windowTitle();
        QObject::connect(&window, &QWidget::windowTitleChanged, &window,
                         [&window, designCaption](const QString& t) {
                             if (t == designCaption) return;
                             std::fprintf(stderr, "identified: %s\n", qPrintable(t));
                             QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
                         });
    }
    TTerminationSignals terminations;
    terminations.OnSignal = [&window](int) { window.close(); };
    window.show();
    if (firstStart) QTimer::singleShot(0, &window, [&window] { window.AskForTheLinkFirst(); });
    return app.exec();
}
