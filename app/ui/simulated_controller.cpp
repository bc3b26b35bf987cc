// SPDX-License-Identifier: MIT
#include "app/ui/simulated_controller.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>

namespace ryvorn {

// Stop returns at once when no child runs, so destroying a controller that never started is
// harmless; otherwise the child is ended before the QProcess goes away.
TSimulatedController::~TSimulatedController() { Stop(); }

// Returns the first executable candidate, or an empty string from findExecutable when there is
// none, which Start reports as its error.
QString TSimulatedController::Program() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/ryvorn-sim");
    if (QFileInfo(beside).isExecutable()) return beside;
#ifdef RYVORN_SIM_BUILD_PATH
    if (QFileInfo(QStringLiteral(RYVORN_SIM_BUILD_PATH)).isExecutable())
        return QStringLiteral(RYVORN_SIM_BUILD_PATH);
#endif
    return QStandardPaths::findExecutable(QStringLiteral("ryvorn-sim"));
}

// Each comma-separated part becomes one "--identity" pair, and a part without '=' gets "id=" in
// front: "0617" gives --identity id=0617, and "id=0617, serial=1234" gives --identity id=0617
// --identity serial=1234; an empty identity gives no arguments.
QStringList TSimulatedController::IdentityArguments(const QString& identity) {
    QStringList arguments;
    for (const QString& part : identity.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        arguments << QStringLiteral("--identity")
                  << (part.contains(QLatin1Char('=')) ? part.trimmed()
                                                      : QStringLiteral("id=") + part.trimmed());
    }
    return arguments;
}

bool TSimulatedController::Start(const QString& identity, QString& error) {
    const QString program = Program();
    if (program.isEmpty()) {
        error = QStringLiteral("ryvorn-sim was not found beside ryvorn or on the PATH");
        return false;
    }
    // The controller's own port first: the project data directory follows the remote port,
    // so every run then finds the same one. Another port only when that one is taken.
    for (const char* endpoint : {"127.0.0.2:6768", "127.0.0.2:0"}) {
        if (StartOn(program, QString::fromLatin1(endpoint), identity, error)) return true;
    }
    return false;
}

bool TSimulatedController::StartOn(const QString& program, const QString& endpoint, const QString& identity,
                                   QString& error) {
    // The child goes when its parent goes, even when the parent is killed.
    Process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    Process_.setProcessChannelMode(QProcess::SeparateChannels);
    Process_.start(program, QStringList{QStringLiteral("--udp"), endpoint} + IdentityArguments(identity));
    if (!Process_.waitForStarted(5000)) {
        error = QStringLiteral("%1 did not start: %2").arg(program, Process_.errorString());
        return false;
    }
    // It prints "udp: IP:PORT" and then "ready" once it answers.
    const QDeadlineTimer deadline(10000);
    QByteArray output;
    while (!output.contains("ready\n")) {
        // A child that exits or stays silent makes waitForReadyRead fail, and its stderr becomes
        // the reason; Stop leaves no process behind, so the next endpoint can be tried.
        if (deadline.hasExpired() || !Process_.waitForReadyRead(int(deadline.remainingTime()))) {
            error = QStringLiteral("ryvorn-sim did not get ready: %1")
                        .arg(QString::fromLocal8Bit(Process_.readAllStandardError()).trimmed());
            Stop();
            return false;
        }
        output += Process_.readAllStandardOutput();
    }
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith("udp: ")) continue;
        const QByteArray address = line.mid(5).trimmed();
        const int colon = address.lastIndexOf(':');
        Host_ = QString::fromLatin1(address.left(colon));
        Port_ = address.mid(colon + 1).toInt();
    }
    // A missing "udp:" line or a port that is not a number (toInt gives 0) ends here.
    if (Port_ <= 0) {
        error = QStringLiteral("ryvorn-sim gave no UDP address");
        Stop();
        return false;
    }
    return true;
}

void TSimulatedController::Stop() {
    if (Process_.state() == QProcess::NotRunning) return;
    // The child first gets SIGTERM and 3 seconds to exit; only after that is it killed, with
    // another bounded wait.
    Process_.terminate();
    if (!Process_.waitForFinished(3000)) {
        Process_.kill();
        Process_.waitForFinished(3000);
    }
}

}  // namespace ryvorn
